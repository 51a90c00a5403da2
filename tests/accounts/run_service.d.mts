export interface BuildSettings {
  accountServiceUrl: string;
  accountServicePublicKey: string;
  productSiteUrl: string;
  relayServiceUrl: string;
}
export interface RunningAccountService {
  url: string;
  log(): string;
  stop(): Promise<void>;
}
export function buildSettings(): BuildSettings;
export function serviceBinary(): string;
export function trustTestAuthority(caDir: string, trustHome: string): void;
export function startAccountService(options: {
  workDir: string;
  caDir: string;
  origins: string[];
  port?: number;
  signInAttempts?: number;
}): Promise<RunningAccountService>;
