import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { defineConfig } from 'vite';

// One version for the whole application: the CMake project version (the
// native host writes the same value into crash reports), falling back to the
// web package version when the CMake file is not there.
function appVersion(): string {
  try {
    const cmake = readFileSync(resolve(__dirname, '..', 'CMakeLists.txt'), 'utf8');
    const match = /project\(\s*Tavrelin\s+VERSION\s+([0-9][0-9A-Za-z.+-]*)/.exec(cmake);
    if (match) return match[1];
  } catch {
    /* fall through */
  }
  const pkg = JSON.parse(readFileSync(resolve(__dirname, 'package.json'), 'utf8')) as { version: string };
  return pkg.version;
}

interface BuildSettings {
  accountServiceUrl: string;
  accountServicePublicKey: string;
  productSiteUrl: string;
  relayServiceUrl: string;
}

// The account service address, its public client key and the product web
// site are fixed at build time: config/build-settings.json, or the
// TAVRELIN_ACCOUNT_SERVICE_URL / _KEY and TAVRELIN_PRODUCT_SITE_URL variables.
function buildSettings(): BuildSettings {
  let file: Partial<BuildSettings> = {};
  try {
    file = JSON.parse(readFileSync(resolve(__dirname, '..', 'config', 'build-settings.json'), 'utf8')) as Partial<BuildSettings>;
  } catch {
    /* no file: the account features stay unconfigured */
  }
  return {
    accountServiceUrl: process.env.TAVRELIN_ACCOUNT_SERVICE_URL ?? file.accountServiceUrl ?? '',
    accountServicePublicKey: process.env.TAVRELIN_ACCOUNT_SERVICE_KEY ?? file.accountServicePublicKey ?? '',
    productSiteUrl: process.env.TAVRELIN_PRODUCT_SITE_URL ?? file.productSiteUrl ?? '',
    relayServiceUrl: process.env.TAVRELIN_RELAY_SERVICE_URL ?? file.relayServiceUrl ?? '',
  };
}

export const APP_VERSION_DEFINE = {
  __TAVRELIN_VERSION__: JSON.stringify(appVersion()),
  __TAVRELIN_BUILD_SETTINGS__: JSON.stringify(buildSettings()),
};

// The desktop host embeds the built files and runs them in Chromium 102, so the
// bundle must not use anything newer than that engine understands.
export default defineConfig({
  root: '.',
  publicDir: 'public',
  esbuild: { jsx: 'automatic' },
  define: APP_VERSION_DEFINE,
  build: {
    target: 'chrome102',
    cssTarget: 'chrome102',
    outDir: 'dist',
    emptyOutDir: true,
    assetsInlineLimit: 0,
    sourcemap: false,
    rollupOptions: {
      onwarn(warning, warn) {
        // React libraries mark their modules "use client"; meaningless in a client-only bundle.
        if (warning.code === 'MODULE_LEVEL_DIRECTIVE') return;
        warn(warning);
      },
    },
  },
  server: { host: '127.0.0.1' },
  preview: { host: '127.0.0.1' },
});
