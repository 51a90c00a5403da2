// Steps shared by the real-app collaboration checks: a running timer to act
// on, signing up from the settings screen, typing into the app's inputs, and
// reading the timer and the activity log back.
import assert from 'node:assert/strict';
import { after, before } from 'node:test';

import { bodyText, clickButtonExpression, go, waitFor } from './real_app.mjs';

export const CHROMIUM_ARGS = ['--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run'];

/** Types into the input named by its label or placeholder, the way React sees real input. */
export const fillExpression = (name, value) => `(() => {
  const label = [...document.querySelectorAll('label')].find((l) => l.offsetParent !== null && l.textContent.trim().startsWith(${JSON.stringify(name)}));
  const input = (label && (label.control || label.querySelector('input'))) || document.querySelector('input[placeholder=' + JSON.stringify(${JSON.stringify(name)}) + ']');
  if (!input) return false;
  Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(input, ${JSON.stringify(value)});
  input.dispatchEvent(new Event('input', { bubbles: true }));
  return true;
})()`;

export const timerEndsAt = `JSON.parse(localStorage.getItem('tavrelin.timer.v1') || 'null')?.endsAt ?? null`;
export const activityActions = `JSON.parse(localStorage.getItem('tavrelin.activity.v1') || '[]').map((entry) => entry.action)`;

/** A live twenty-minute countdown, started now. */
export function runningTimer(sessionId, now = Date.now()) {
  return {
    sessionId, revision: 4, updatedAt: now, originalDuration: 1200, storedRemaining: 1200,
    endsAt: now + 1_200_000, startedAt: now, pausedAt: null, live: true, message: '',
    displayMode: 'timer', warningMode: 'automatic', customAmberAt: null, customBlinkAt: null,
  };
}

/** Creates an account (and its organisation) from the settings screen and waits until signed in. */
export async function signUpInApp(main, email = 'operator@example.org', password = 'stage-ready-2026') {
  const text = () => main.evaluate(bodyText);
  await go(main, '/settings');
  await until(async () => (await text()).includes('Tavrelin account'), 'the account card');
  assert.equal(await main.evaluate(clickButtonExpression('Sign in')), true);
  await until(async () => (await text()).includes('Connect your account'), 'the sign-in dialog');
  assert.equal(await main.evaluate(fillExpression('Email', email)), true);
  assert.equal(await main.evaluate(fillExpression('Password', password)), true);
  assert.equal(await main.evaluate(`(() => { const box = document.querySelector('[role=dialog] input[type=checkbox]'); box.click(); return true; })()`), true);
  assert.equal(await main.evaluate(clickButtonExpression('Create account')), true);
  await until(async () => (await text()).includes('Signed in'), 'signed in', 45000);
}

/** Debian's Chromium for the phones, launched before the file's tests and closed after. */
export function usePhoneBrowser(chromium) {
  const holder = { browser: undefined };
  before(async () => {
    holder.browser = await chromium.launch({ executablePath: process.env.TAVRELIN_CHROMIUM ?? '/usr/bin/chromium', headless: true, args: CHROMIUM_ARGS });
  });
  after(async () => {
    await holder.browser?.close();
  });
  return { newPhone: async () => (await holder.browser.newContext({ viewport: { width: 390, height: 844 }, isMobile: true, hasTouch: true })).newPage() };
}

const until = (probe, what, ms = 30000) => waitFor(probe, what, ms, 100);
const phoneClock = async (phone) => (await phone.locator('#clock').textContent()) ?? '';

/** Waits until the phone shows the twenty-minute countdown of `runningTimer`. */
export const phoneShowsCountdown = (phone) => until(async () => /^(20:00|19:\d\d)$/.test(await phoneClock(phone)), 'the countdown on the phone');

/**
 * The phone asks for five more minutes; the request reaches the console's
 * Team requests panel; Approve pressed twice moves the timer once, the phone
 * hears the answer and its countdown moves, and each step is logged once.
 * `shot` is called while the request waits.
 */
export async function approveOneRequest(main, phone, shot) {
  const text = () => main.evaluate(bodyText);
  await go(main, '/live');
  await until(async () => (await text()).includes('Team requests'), 'the Team requests panel');
  await until(() => main.evaluate(`document.body.innerText.includes('Nothing waiting')`), 'an empty panel');
  await phone.getByRole('button', { name: 'Request +5 min' }).click();
  await until(async () => (await text()).includes('pastor: +5 minutes'), 'the request in the panel');
  assert.ok((await text()).includes('Timing request'), 'the notification card shows the request');
  await shot();

  const before = await main.evaluate(timerEndsAt);
  assert.equal(
    await main.evaluate(`(() => { const panel = document.querySelector('[data-testid="team-requests"]'); const b = [...panel.querySelectorAll('button')].find((x) => x.textContent.trim() === 'Approve'); b.click(); b.click(); return true; })()`),
    true,
  );
  await phone.getByText('Approved by the controller.').waitFor();
  await until(async () => (await text()).includes('Nothing waiting'), 'the panel emptied');
  assert.equal((await main.evaluate(timerEndsAt)) - before, 300_000, 'the timer moved by five minutes, once');
  await until(async () => /^2[45]:\d\d$/.test(await phoneClock(phone)), 'the phone countdown moved');
  const actions = await main.evaluate(activityActions);
  assert.equal(actions.filter((a) => a === 'Timing request received').length, 1);
  assert.equal(actions.filter((a) => a === 'Timing request approved').length, 1);
}

/** Back on the Collaboration screen (which finds its room again), a message each way. */
export async function chatBothWays(main, phone) {
  const text = () => main.evaluate(bodyText);
  await go(main, '/collaboration');
  await until(async () => (await text()).includes('Chat online'), 'the screen connected again');
  assert.equal(await main.evaluate(fillExpression('Type a message to the event team…', 'Doors open in five')), true);
  await until(() => main.evaluate(clickButtonExpression('Send message')), 'the send button');
  await phone.locator('#messages li', { hasText: 'Doors open in five' }).waitFor();
  await phone.getByPlaceholder('Type a message to the team…').fill('Mic 2 is down');
  await phone.getByPlaceholder('Type a message to the team…').press('Enter');
  await until(async () => (await text()).includes('Mic 2 is down'), 'the phone message on the screen');
}
