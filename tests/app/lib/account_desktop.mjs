// A desktop for real-app tests that sign in: its own Xvfb display, a home
// folder that trusts a throw-away certificate authority, and the account
// service on loopback behind a certificate from that authority. Made before
// the first test of the file and stopped after the last; the fields are set
// once it runs.
import { mkdirSync, rmSync } from 'node:fs';
import path from 'node:path';
import { after, before } from 'node:test';

import { startAccountService, trustTestAuthority } from '../../accounts/run_service.mjs';
import { APP_ORIGIN, makeHome, startXvfb } from './real_app.mjs';

export function useAccountDesktop(work) {
  const desktop = { xvfb: undefined, service: undefined, home: undefined };
  before(async () => {
    rmSync(work, { recursive: true, force: true });
    mkdirSync(work, { recursive: true });
    desktop.xvfb = await startXvfb();
    desktop.home = makeHome(work);
    const caDir = path.join(work, 'ca');
    trustTestAuthority(caDir, desktop.home);
    desktop.service = await startAccountService({ workDir: path.join(work, 'service'), caDir, origins: [APP_ORIGIN] });
  });
  after(async () => {
    await desktop.service?.stop();
    await desktop.xvfb?.stop();
  });
  return desktop;
}
