// Drives the real Tavrelin executable: a private Xvfb display, a temporary
// HOME, and the DevTools protocol of its web engine (raw CDP over WebSocket).
import { spawn, execFile } from 'node:child_process';
import { after, before } from 'node:test';
import { createRequire } from 'node:module';
import { existsSync, mkdtempSync, mkdirSync, readFileSync, readdirSync } from 'node:fs';
import net from 'node:net';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
export const repoRoot = path.resolve(here, '../../..');
const requireFromWeb = createRequire(path.join(repoRoot, 'web/package.json'));
const WebSocket = requireFromWeb('ws');

export const APP_ORIGIN = 'tavrelin://localhost';

export function dataFolder(home) {
  return path.join(home, '.local/share/com.morvanta.desktop');
}

export function makeHome(workDir) {
  mkdirSync(workDir, { recursive: true });
  return mkdtempSync(path.join(path.resolve(workDir), 'home-'));
}

/**
 * True once `text` is in the app's local storage files on disk under `home`
 * (the engine writes storage to disk some seconds after the page does; a
 * test that kills the app on purpose waits for this first). Values the UI
 * stores are plain ASCII JSON, which the engine keeps as single bytes.
 */
export function storedOnDisk(home, text) {
  const folder = path.join(home, '.local/share/com.morvanta.desktop/WebView/Local Storage/leveldb');
  if (!existsSync(folder)) return false;
  const needle = Buffer.from(text, 'latin1');
  return readdirSync(folder)
    .filter((name) => name.endsWith('.log'))
    .some((name) => readFileSync(path.join(folder, name)).includes(needle));
}

/**
 * Gives the tests of one file their own Xvfb desktop: made (with the work
 * folder) before the first test, stopped after the last. `display` is set
 * once it runs. `options` are those of startXvfb.
 */
export function useDesktop(workDir, options) {
  const desktop = { display: undefined };
  let server;
  before(async () => {
    mkdirSync(workDir, { recursive: true });
    server = await startXvfb(options);
    desktop.display = server.display;
  });
  after(async () => {
    await server?.stop();
  });
  return desktop;
}

/**
 * Starts Xvfb on a display it picks itself; resolves { display, stop }.
 * `monitors` lists the monitors of the desktop, left to right, top-aligned,
 * each { width, height }. One monitor is one plain screen. Several become
 * one X screen that spans them all, split into RandR 1.5 monitors with
 * `xrandr --setmonitor`, which is what Qt reads to list its screens. (Xvfb's
 * own +xinerama puts every screen at the origin of a desktop the size of the
 * first one, and Qt 6 does not read Xinerama at all.) -noreset keeps the
 * monitors: without it the server resets when xrandr, its only client so
 * far, disconnects.
 */
export async function startXvfb({ monitors = [{ width: 1920, height: 1080 }], depth = 24 } = {}) {
  const width = monitors.reduce((sum, m) => sum + m.width, 0);
  const height = Math.max(...monitors.map((m) => m.height));
  const args = ['-displayfd', '3', '-nolisten', 'tcp', '-noreset', '-screen', '0', `${width}x${height}x${depth}`];
  const server = await new Promise((resolve, reject) => {
    const xvfb = spawn('Xvfb', args, {
      stdio: ['ignore', 'ignore', 'pipe', 'pipe'],
    });
    let text = '';
    xvfb.stdio[3].on('data', (chunk) => {
      text += chunk.toString();
      if (text.includes('\n')) {
        const display = `:${text.trim()}`;
        resolve({
          display,
          stop: () => new Promise((done) => {
            if (xvfb.exitCode !== null) return done();
            xvfb.once('exit', done);
            xvfb.kill('SIGTERM');
          }),
        });
      }
    });
    xvfb.once('error', reject);
    xvfb.once('exit', (code) => reject(new Error(`Xvfb ended early (${code})`)));
  });
  if (monitors.length > 1) {
    try {
      await defineMonitors(server.display, monitors);
    } catch (error) {
      await server.stop();
      throw error;
    }
  }
  return server;
}

/** Runs an X client on `display`; resolves its standard output. */
export function runOnDisplay(display, command, args) {
  return new Promise((resolve, reject) =>
    execFile(command, args, { env: { ...process.env, DISPLAY: display } }, (error, stdout, stderr) =>
      error ? reject(new Error(`${command} ${args.join(' ')}: ${stderr || error.message}`)) : resolve(stdout)));
}

async function defineMonitors(display, monitors) {
  // The screen's one output joins the first monitor, so RandR reports no
  // automatic monitor over the whole screen beside the defined ones.
  const output = /^(\S+) connected/m.exec(await runOnDisplay(display, 'xrandr', ['--query']))?.[1];
  if (!output) throw new Error('xrandr shows no connected output on the Xvfb screen');
  const mm = (px) => Math.round((px * 25.4) / 96);
  let x = 0;
  for (const [index, m] of monitors.entries()) {
    const geometry = `${m.width}/${mm(m.width)}x${m.height}/${mm(m.height)}+${x}+0`;
    await runOnDisplay(display, 'xrandr', ['--setmonitor', `monitor-${index}`, geometry, index === 0 ? output : 'none']);
    x += m.width;
  }
  const listed = await runOnDisplay(display, 'xrandr', ['--listmonitors']);
  if (!listed.startsWith(`Monitors: ${monitors.length}`)) throw new Error(`Xvfb monitors were not set up:\n${listed}`);
}

export function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

const delay = (ms) => new Promise((r) => setTimeout(r, ms));

/** Polls until `probe` answers something truthy. */
export async function waitFor(probe, what, timeoutMs = 30000, everyMs = 50) {
  const until = Date.now() + timeoutMs;
  let lastError;
  while (Date.now() < until) {
    // A probe that hangs counts as a miss once the time is up; the guard
    // timer is cleared so that it never keeps the test process alive.
    let guard;
    try {
      const timeUp = new Promise((resolve) => {
        guard = setTimeout(() => resolve(null), Math.max(until - Date.now(), 1));
      });
      const value = await Promise.race([probe(), timeUp]);
      if (value) return value;
    } catch (error) {
      lastError = error;
    } finally {
      clearTimeout(guard);
    }
    await delay(everyMs);
  }
  throw new Error(`Timed out waiting for ${what}${lastError ? `: ${lastError.message}` : ''}`);
}

/** One running app process. */
export class RealApp {
  constructor({ binary, home, display, port, extraEnv = {}, args = ['--disable-gpu'] }) {
    const env = { ...process.env, ...extraEnv };
    for (const key of ['XDG_DATA_HOME', 'XDG_CONFIG_HOME', 'XDG_CACHE_HOME', 'XDG_RUNTIME_DIR']) delete env[key];
    Object.assign(env, {
      HOME: home,
      DISPLAY: display,
      QTWEBENGINE_DISABLE_SANDBOX: '1',
      QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${port}`,
    });
    this.port = port;
    this.output = '';
    this.startedAt = performance.now();
    this.process = spawn(binary, args, { env, stdio: ['ignore', 'pipe', 'pipe'] });
    this.process.stdout.on('data', (d) => (this.output += d));
    this.process.stderr.on('data', (d) => (this.output += d));
    this.exited = new Promise((resolve) => this.process.once('exit', (code, signal) => resolve({ code, signal })));
  }

  get pid() {
    return this.process.pid;
  }

  async targets() {
    const response = await fetch(`http://127.0.0.1:${this.port}/json/list`);
    return (await response.json()).filter((t) => t.type === 'page');
  }

  /** Connects to the first page whose address satisfies `match`. */
  async page(match, timeoutMs = 30000) {
    const target = await waitFor(async () => (await this.targets()).find((t) => match(t.url)), 'a page', timeoutMs);
    return CdpPage.connect(target.webSocketDebuggerUrl);
  }

  async kill(signal = 'SIGKILL') {
    if (this.process.exitCode === null && this.process.signalCode === null) this.process.kill(signal);
    return this.exited;
  }

  async waitForExit(timeoutMs = 20000) {
    let guard;
    const timeUp = new Promise((_, reject) => {
      guard = setTimeout(() => reject(new Error(`the app did not exit; output:\n${this.output}`)), timeoutMs);
    });
    try {
      return await Promise.race([this.exited, timeUp]);
    } finally {
      clearTimeout(guard);
    }
  }
}

// Joins the page's WebChannel so tests call the bridge exactly as the UI
// does. The host's qwebchannel.js hands every client of a page the same
// channel, so this never takes the answers meant for the UI's own calls.
const BRIDGE_HELPER = `(async () => {
  if (window.__tavrelinTest) return true;
  if (!window.QWebChannel) {
    await new Promise((resolve, reject) => {
      const script = document.createElement('script');
      script.src = '/qwebchannel.js';
      script.onload = resolve;
      script.onerror = () => reject(new Error('qwebchannel.js did not load'));
      document.head.appendChild(script);
    });
  }
  const bridge = await new Promise((resolve) =>
    new QWebChannel(qt.webChannelTransport, (channel) => resolve(channel.objects.tavrelinBridge)));
  const pending = new Map();
  let next = 1000000;
  bridge.reply.connect((id, ok, json) => {
    const done = pending.get(id);
    if (!done) return;
    pending.delete(id);
    done({ ok, value: JSON.parse(json) });
  });
  window.__tavrelinTest = {
    label: bridge.windowLabel,
    call: (name, args) => new Promise((resolve) => {
      const id = next++;
      pending.set(id, resolve);
      bridge.invoke(id, name, typeof args === 'string' ? args : JSON.stringify(args === undefined ? {} : args));
    }),
  };
  return true;
})()`;

export class CdpPage {
  static connect(url, timeoutMs = 15000) {
    return new Promise((resolve, reject) => {
      const socket = new WebSocket(url, { perMessageDeflate: false, handshakeTimeout: timeoutMs });
      socket.once('open', () => resolve(new CdpPage(socket)));
      socket.once('error', reject);
    });
  }

  constructor(socket) {
    this.socket = socket;
    this.nextId = 1;
    this.pending = new Map();
    this.listeners = new Set();
    socket.on('message', (data) => {
      const message = JSON.parse(data.toString());
      if (message.id && this.pending.has(message.id)) {
        const { resolve, reject } = this.pending.get(message.id);
        this.pending.delete(message.id);
        if (message.error) reject(new Error(message.error.message));
        else resolve(message.result);
      } else if (message.method) {
        for (const listener of this.listeners) listener(message);
      }
    });
    socket.on('close', () => {
      for (const { reject } of this.pending.values()) reject(new Error('the page went away'));
      this.pending.clear();
    });
  }

  send(method, params = {}) {
    const id = this.nextId++;
    return new Promise((resolve, reject) => {
      this.pending.set(id, { resolve, reject });
      this.socket.send(JSON.stringify({ id, method, params }));
    });
  }

  async evaluate(expression) {
    const result = await this.send('Runtime.evaluate', { expression, awaitPromise: true, returnByValue: true });
    if (result.exceptionDetails) {
      throw new Error(result.exceptionDetails.exception?.description ?? result.exceptionDetails.text);
    }
    return result.result.value;
  }

  /** Waits until the front end has rendered into #root. */
  async waitForUi(timeoutMs = 30000) {
    return waitFor(
      () => this.evaluate(`document.readyState === 'complete' && !!document.querySelector('#root')?.firstElementChild`),
      'the UI to render',
      timeoutMs,
    );
  }

  /** Writes localStorage entries (strings as they are, anything else as JSON). */
  seed(entries) {
    return this.evaluate(`(() => {
      const entries = ${JSON.stringify(entries)};
      for (const [key, value] of Object.entries(entries)) localStorage.setItem(key, typeof value === 'string' ? value : JSON.stringify(value));
      return true;
    })()`);
  }

  /**
   * Starts collecting content-policy violations of this page; resolves a
   * function that answers the list so far ([{ directive, blockedURI }]).
   */
  async watchPolicyViolations() {
    await this.evaluate(`(() => {
      if (window.__tavrelinViolations) return true;
      window.__tavrelinViolations = [];
      document.addEventListener('securitypolicyviolation', (e) =>
        window.__tavrelinViolations.push({ directive: e.effectiveDirective, blockedURI: String(e.blockedURI).slice(0, 80) }));
      return true;
    })()`);
    return () => this.evaluate('window.__tavrelinViolations');
  }

  /** Calls a native command through the page's bridge: { ok, value }. */
  async call(name, args) {
    await this.evaluate(BRIDGE_HELPER);
    return this.evaluate(`window.__tavrelinTest.call(${JSON.stringify(name)}, ${JSON.stringify(args)})`);
  }

  async windowLabel() {
    await this.evaluate(BRIDGE_HELPER);
    return this.evaluate('window.__tavrelinTest.label');
  }

  close() {
    this.socket.close();
  }
}

/** Screenshot of the whole X display (the web view's own grab comes out blank). */
export function screenshot(display, file) {
  return new Promise((resolve, reject) => {
    execFile('import', ['-display', display, '-window', 'root', file], (error) => (error ? reject(error) : resolve(file)));
  });
}

// ---------------------------------------------------------------------------
// Helpers for driving the app's own screens. Suites share these instead of
// keeping copies.

/** The main window's page (any route other than the display routes). */
export const isMainPage = (url) => url.startsWith(`${APP_ORIGIN}/`) && !/\/(display|room-display|quiz-display)\b/.test(new URL(url).pathname);

/** A display window's page: `route` is '/display', '/room-display' or '/quiz-display'; `query` a part of the address. */
export const isDisplayPage = (route = '/display', query = '') => (url) =>
  url.startsWith(`${APP_ORIGIN}${route}`) && (query === '' || url.includes(query));

/** Runs in a page: the text of the whole document. */
export const bodyText = 'document.body.innerText';

/**
 * Starts the app with a fresh HOME and waits for its main window; `seed`
 * entries go into localStorage (the guided tour is marked complete unless
 * `seed` says otherwise) and apply from the next page load, e.g. `go()`.
 * Resolves { app, main, home }.
 */
export async function startApp({ binary, work, display, seed = {}, extraEnv } = {}) {
  const home = makeHome(work);
  const app = new RealApp({ binary, home, display, port: await freePort(), extraEnv });
  try {
    const main = await app.page(isMainPage);
    await main.waitForUi();
    // The first page's start-up clean-up ends the work the previous run left
    // live, and notes the run once done; seeded live work must come after it,
    // or the next page would take it for the previous run's.
    const runId = (await main.call('app_run_id')).value;
    await waitFor(() => main.evaluate(`localStorage.getItem('tavrelin.desktop.app-run.v1') === ${JSON.stringify(runId)}`), 'the start-up clean-up');
    await main.seed({ 'tavrelin.tour.v1': 'complete', ...seed });
    return { app, main, home };
  } catch (error) {
    await app.kill();
    throw error;
  }
}

/** Goes to a route of the app in this page and waits until it has rendered. */
export async function go(page, route) {
  await page.evaluate(`location.assign(${JSON.stringify(route)})`);
  await waitFor(
    () => page.evaluate(`location.pathname === ${JSON.stringify(route.split(/[?#]/)[0])} && document.readyState === 'complete' && !!document.querySelector('#root')?.firstElementChild`),
    route,
  );
}

/**
 * A page expression that clicks the button named by its accessible label,
 * or else its text; true when it clicked, false when the button is missing
 * or disabled. For use inside larger expressions evaluated in the page.
 */
export const clickButtonExpression = (name) => `(() => {
  const button = [...document.querySelectorAll('button')].find((b) => (b.getAttribute('aria-label') || b.textContent.trim()) === ${JSON.stringify(name)});
  if (!button || button.disabled) return false;
  button.click();
  return true;
})()`;

/** Clicks the first enabled button whose visible text (or accessible label) is `name`; false when there is none. */
export function click(page, name, within = 'document') {
  return page.evaluate(`(() => {
    const root = ${within};
    const button = [...root.querySelectorAll('button')].find((b) =>
      !b.disabled && (b.textContent.trim() === ${JSON.stringify(name)} || b.getAttribute('aria-label') === ${JSON.stringify(name)}));
    if (!button) return false;
    button.click();
    return true;
  })()`);
}

/**
 * Types `value` into the input or text area found by `selector`, as a person
 * would for React (the native value setter, then an input event); false when
 * there is no such field.
 */
export function fill(page, selector, value) {
  return page.evaluate(`(() => {
    const field = document.querySelector(${JSON.stringify(selector)});
    if (!field) return false;
    const proto = field instanceof HTMLTextAreaElement ? HTMLTextAreaElement.prototype : HTMLInputElement.prototype;
    Object.getOwnPropertyDescriptor(proto, 'value').set.call(field, ${JSON.stringify(value)});
    field.dispatchEvent(new Event('input', { bubbles: true }));
    return true;
  })()`);
}

/** Follows the first link whose text (or accessible label) is `name`; false when there is none. */
export function followLink(page, name) {
  return page.evaluate(`(() => {
    const link = [...document.querySelectorAll('a')].find((a) => a.textContent.trim() === ${JSON.stringify(name)} || a.getAttribute('aria-label') === ${JSON.stringify(name)});
    if (!link) return false;
    link.click();
    return true;
  })()`);
}

/** The host's list of open windows: [{ label, url, title, visible, focused, fullScreen }]. */
export async function listWindows(page) {
  const { ok, value } = await page.call('list_windows', {});
  if (!ok) throw new Error(`list_windows failed: ${JSON.stringify(value)}`);
  return value;
}

/**
 * Opens a display window the way the output manager does (full screen,
 * frameless, transparent, without the focus) through `page`'s bridge, and
 * resolves its page once the UI has rendered in it. `url` is the route with
 * its query (and a `#sc=` state when wanted); `monitorId` picks the monitor
 * (default: the first that is not the main one, else the main one).
 */
export async function openDisplay(app, page, { outputId = 'stage-display', url = `/display?output=${encodeURIComponent(outputId)}`, monitorId } = {}) {
  const label = `tavrelin-output-${outputId.toLowerCase().replace(/[^a-z0-9-]/g, '-')}`;
  if (!monitorId) {
    // As the app chooses without an assigned monitor: the first one that is not the main one, else the main one.
    const monitors = (await page.call('list_monitors', {})).value ?? [];
    monitorId = (monitors.find((m) => !m.primary) ?? monitors[0])?.id;
  }
  const created = await page.call('create_window', {
    label, url, title: 'Stage Display — Tavrelin', ...(monitorId ? { monitorId } : {}),
    fullscreen: true, decorations: false, transparent: true, resizable: false, focus: false,
  });
  if (!created.ok) throw new Error(`create_window failed: ${JSON.stringify(created.value)}`);
  const route = url.split(/[?#]/)[0];
  const display = await app.page((u) => u.startsWith(`${APP_ORIGIN}${route}`) && new URL(u).search === new URL(url, APP_ORIGIN).search);
  await display.waitForUi();
  return display;
}

/** X window ids whose title is exactly `title` (visible ones only unless `all`). */
export async function xWindowsNamed(display, title, { all = false } = {}) {
  const args = ['search', ...(all ? ['--all'] : ['--onlyvisible']), '--name', `^${title.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}$`];
  const out = await runOnDisplay(display, 'xdotool', args).catch(() => '');
  return out.split('\n').filter(Boolean);
}

/** Gives the X window the keyboard focus, as a click on it would. */
export function focusXWindow(display, windowId) {
  return runOnDisplay(display, 'xdotool', ['windowfocus', '--sync', windowId]);
}

/**
 * Gives the X window the keyboard focus and presses `keys` (xdotool names,
 * e.g. 'Escape', 'Tab', 'Return') as real key events.
 */
export async function pressKeys(display, windowId, ...keys) {
  await focusXWindow(display, windowId);
  for (const key of keys) await runOnDisplay(display, 'xdotool', ['key', '--clearmodifiers', key]);
}

/** Unplugs RandR monitor `monitor-<index>` of a desktop made by startXvfb. */
export function unplugMonitor(display, index) {
  return runOnDisplay(display, 'xrandr', ['--delmonitor', `monitor-${index}`]);
}

/** Plugs a monitor back in at `x` (top-aligned), as startXvfb defined it. */
export function plugMonitor(display, index, { width, height }, x) {
  const mm = (px) => Math.round((px * 25.4) / 96);
  return runOnDisplay(display, 'xrandr', ['--setmonitor', `monitor-${index}`, `${width}/${mm(width)}x${height}/${mm(height)}+${x}+0`, 'none']);
}

/**
 * Loads the page's video (found by `selector`) again and waits until it has
 * started and keeps playing; throws when it does not, or when it failed to
 * load. Reload it after starting a policy watcher so a blocked load shows.
 */
export async function expectVideoPlays(page, selector) {
  const video = `document.querySelector(${JSON.stringify(selector)})`;
  await waitFor(() => page.evaluate(`!!${video}`), `the video ${selector}`);
  await page.evaluate(`(() => { const v = ${video}; v.load(); return v.play().then(() => true, () => true); })()`);
  const first = await waitFor(
    () => page.evaluate(`(() => { const v = ${video}; return v.readyState >= 2 && v.currentTime > 0 ? v.currentTime : 0; })()`),
    'the video to start',
    15_000,
  );
  await waitFor(
    () => page.evaluate(`(() => { const v = ${video}; return v.currentTime !== ${first} && !v.paused ? v.currentTime : 0; })()`),
    'the video to keep playing',
    5_000,
  );
  const error = await page.evaluate(`${video}.error && ${video}.error.code`);
  if (error) throw new Error(`the video failed with code ${error}`);
}
