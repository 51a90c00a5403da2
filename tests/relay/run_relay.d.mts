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
  tls?: { certificate: string; privateKey: string };
  smtpUrl?: string;
  mailFrom?: string;
  allowedOrigins?: string[];
}): Promise<RunningRelay>;
export function accountCall(
  serviceUrl: string,
  caFile: string,
  publicKey: string,
  path: string,
  body: unknown,
  token?: string,
): Promise<{ status: number; body: any }>;
