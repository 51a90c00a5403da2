// Backups in the real app: "Save backup" writes the file into Downloads
// through the native check, and restoring it with a display window open
// replaces the data everywhere; the display reloads and writes nothing old
// back.
//   TAVRELIN_APP=build/src/host/tavrelin TAVRELIN_APP_WORK=build/app-backup-work node --test tests/app/backup.test.mjs
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { describe, test } from 'node:test';

import { click, go, openDisplay, screenshot, startApp, useDesktop, waitFor } from './lib/real_app.mjs';
import { stageOutput } from './lib/seeds.mjs';

const binary = process.env.TAVRELIN_APP;
const work = path.resolve(process.env.TAVRELIN_APP_WORK ?? 'build/app-backup-work');
assert.ok(binary && existsSync(binary), 'TAVRELIN_APP must name the built tavrelin executable');

const xvfb = useDesktop(work, { monitors: [{ width: 1280, height: 800 }] });
const stored = (key) => `localStorage.getItem(${JSON.stringify(key)})`;
const text = 'document.body.innerText';

const programme = (id, name) => ({ id, name, date: '', startTime: '', autoStart: false, autoStop: false, status: 'draft', createdAt: 1, updatedAt: 1, items: [] });

describe('backups in the real app', { timeout: 200_000 }, () => {
  test('save into Downloads, then restore with a display window open', async () => {
    const outputs = [stageOutput({ name: 'Backed-up Stage' })];
    const { app, main, home } = await startApp({
      binary, work, display: xvfb.display,
      seed: { 'tavrelin.programmes.v1': [programme('prg-backup-1', 'Sunday Service')], 'tavrelin.outputs.v1': outputs, 'tavrelin.theme.v1': 'dark' },
    });
    try {
      mkdirSync(path.join(home, 'Downloads'), { recursive: true });
      await go(main, '/settings');
      const saved = {
        programmes: await main.evaluate(stored('tavrelin.programmes.v1')),
        outputs: await main.evaluate(stored('tavrelin.outputs.v1')),
      };
      await waitFor(() => click(main, 'Save backup'), 'Save backup');
      await waitFor(() => main.evaluate(`${text}.includes('Backup saved in Downloads: Tavrelin-backup.json')`), 'the saved line');
      const file = path.join(home, 'Downloads', 'Tavrelin-backup.json');
      const backup = JSON.parse(readFileSync(file, 'utf8'));
      assert.equal(backup.product, 'Tavrelin');
      assert.equal(backup.data['tavrelin.programmes.v1'], saved.programmes, 'stored text travels as it is');
      assert.equal(backup.data['tavrelin.theme.v1'], 'dark');
      assert.equal(backup.data['tavrelin.timer.v1'], undefined);

      // Later: other data, and a display window open.
      await main.evaluate(`(() => {
        localStorage.setItem('tavrelin.programmes.v1', JSON.stringify([${JSON.stringify(programme('prg-later', 'Later Event'))}]));
        localStorage.setItem('tavrelin.reports.v1', '[]');
        return true;
      })()`);
      await go(main, '/settings');
      const display = await openDisplay(app, main);
      await display.evaluate(`(window.__beforeRestore = true)`);

      const { root } = await main.send('DOM.getDocument', {});
      const { nodeId } = await main.send('DOM.querySelector', { nodeId: root.nodeId, selector: 'input[type="file"][aria-label="Choose Tavrelin backup"]' });
      await main.send('DOM.setFileInputFiles', { nodeId, files: [file] });
      await waitFor(() => main.evaluate(`${text}.includes('Restore this Tavrelin backup?')`), 'the confirmation');
      assert.ok(await main.evaluate(`${text}.includes('Current saved programmes, templates, quiz data and settings will be replaced.')`));
      await screenshot(xvfb.display, path.join(work, 'backup-confirm.png'));
      await waitFor(() => click(main, 'Replace and restore'), 'Replace and restore');

      await waitFor(() => main.evaluate(`location.pathname === '/' && !!document.querySelector('nav')`), 'the main window at home');
      await waitFor(() => display.evaluate(`window.__beforeRestore !== true && document.readyState === 'complete'`), 'the display window to reload', 15_000);
      // Longer than a display takes to write back what it held.
      await new Promise((resolve) => setTimeout(resolve, 4000));
      for (const page of [main, display]) {
        assert.equal(await page.evaluate(stored('tavrelin.programmes.v1')), saved.programmes);
        assert.equal(await page.evaluate(stored('tavrelin.reports.v1')), null, 'a set key the backup lacks is removed');
        assert.equal(await page.evaluate(stored('tavrelin.theme.v1')), 'dark');
      }
      assert.equal(JSON.parse(await main.evaluate(stored('tavrelin.outputs.v1')))[0].name, 'Backed-up Stage');
      await go(main, '/programmes');
      await waitFor(() => main.evaluate(`(() => { const tab = [...document.querySelectorAll('[role="tab"],button')].find((b) => b.textContent.trim().startsWith('Drafts')); tab?.click(); return !!tab; })()`), 'the Drafts tab');
      await waitFor(() => main.evaluate(`${text}.includes('Sunday Service') && !${text}.includes('Later Event')`), 'the restored programme list').catch(async (error) => {
        console.log(await main.evaluate(text), await main.evaluate(stored('tavrelin.programmes.v1')));
        await screenshot(xvfb.display, path.join(work, 'backup-programmes.png'));
        throw error;
      });
    } finally {
      await app.kill();
    }
  });
});
