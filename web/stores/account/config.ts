// Where the account service lives and the public client key the app shows
// it: build settings, fixed when the UI is built (config/build-settings.json).

declare const __TAVRELIN_BUILD_SETTINGS__:
  | { accountServiceUrl?: string; accountServicePublicKey?: string; productSiteUrl?: string }
  | undefined;

export interface AccountConfig {
  /** Base address without a trailing "/". */
  url: string;
  publicKey: string;
  /** The product web site (terms, privacy notice, password reset page). */
  siteUrl: string;
}

export const TERMS_VERSION = 'pilot-2026-09-22';
export const PRIVACY_VERSION = 'pilot-2026-09-22';

const withoutTrailingSlash = (value: string) => value.trim().replace(/\/+$/, '');

export function normaliseConfig(config: Partial<AccountConfig>): AccountConfig {
  return {
    url: withoutTrailingSlash(config.url ?? ''),
    publicKey: (config.publicKey ?? '').trim(),
    siteUrl: withoutTrailingSlash(config.siteUrl ?? ''),
  };
}

function fromBuild(): AccountConfig {
  const settings = typeof __TAVRELIN_BUILD_SETTINGS__ === 'object' && __TAVRELIN_BUILD_SETTINGS__ ? __TAVRELIN_BUILD_SETTINGS__ : {};
  return normaliseConfig({
    url: settings.accountServiceUrl,
    publicKey: settings.accountServicePublicKey,
    siteUrl: settings.productSiteUrl,
  });
}

let current = fromBuild();

export function accountConfig(): AccountConfig {
  return current;
}

/** Replaces the configuration (unit tests). */
export function setAccountConfig(next: Partial<AccountConfig>): void {
  current = normaliseConfig(next);
}

/** Only an encrypted address and a plausible key count: the app never sends a password over plain HTTP. */
export function isAccountConfigured(config: AccountConfig = current): boolean {
  return config.url.startsWith('https://') && config.publicKey.length >= 20;
}

export const passwordResetAddress = (config: AccountConfig = current) => `${config.siteUrl}/account/reset-password`;
export const termsAddress = (config: AccountConfig = current) => `${config.siteUrl}/terms`;
export const privacyAddress = (config: AccountConfig = current) => `${config.siteUrl}/privacy`;
