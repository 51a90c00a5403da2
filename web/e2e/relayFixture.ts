// The real internet relay (build/services/relay/tavrelin-relay) for browser
// tests: plain HTTP on loopback, checking room creation with a real account
// service started beside it; and one JSON call to that account service.

import { execFileSync } from 'node:child_process';
import { rmSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { buildSettings, startAccountService, type RunningAccountService } from '../../tests/accounts/run_service.mjs';
import { accountCall, freePort, startRelay, type RunningRelay } from '../../tests/relay/run_relay.mjs';

export { accountCall, freePort, startRelay, type RunningRelay };

export interface RelayWithAccounts {
  relay: RunningRelay;
  accounts: RunningAccountService;
  caFile: string;
  /** Signs up a new account (with its own organisation) and answers its access token. */
  signUp(email: string): Promise<string>;
  stop(): Promise<void>;
}

/** The account service and the relay that checks with it, in a fresh work folder, both on free loopback ports. */
export async function startRelayWithAccounts(workDir: string): Promise<RelayWithAccounts> {
  rmSync(workDir, { recursive: true, force: true });
  const publicKey = buildSettings().accountServicePublicKey;
  const caDir = join(workDir, 'ca');
  execFileSync(resolve(__dirname, '..', '..', 'tests', 'accounts', 'make_test_ca.sh'), [caDir], { stdio: 'ignore' });
  const caFile = join(caDir, 'ca.pem');
  const accounts = await startAccountService({ workDir: join(workDir, 'accounts'), caDir, origins: [], port: await freePort() });
  const relay = await startRelay({ workDir: join(workDir, 'relay'), accountServiceUrl: accounts.url, publicKey, caFile });
  return {
    relay,
    accounts,
    caFile,
    async signUp(email) {
      const signedUp = await accountCall(accounts.url, caFile, publicKey, '/auth/v1/signup', {
        email,
        password: 'stage-ready-2026',
        data: { account_intent: 'create_organisation', organisation_name: 'Main hall' },
      });
      if (signedUp.status !== 200) throw new Error(`Sign-up answered ${signedUp.status}`);
      return signedUp.body.access_token as string;
    },
    async stop() {
      await relay.stop();
      await accounts.stop();
    },
  };
}
