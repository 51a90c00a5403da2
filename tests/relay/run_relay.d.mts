export interface RunningRelay {
  url: string;
  log(): string;
  stop(): Promise<void>;
}
export function relayBinary(): string;
export function freePort(): Promise<number>;
export function startRelay(options: {
  workDir: string;
  accountServiceUrl: string;
  publicKey: string;
  caFile: string;
  relayName?: string;
  port?: number;
  certificate?: string;
  privateKey?: string;
  publicUrl?: string;
}): Promise<RunningRelay>;
