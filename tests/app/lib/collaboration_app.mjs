// Steps shared by the real-app collaboration checks: a running timer to act
// on, signing up from the settings screen, typing into the app's inputs, and
// reading the timer and the activity log back.
import assert from 'node:assert/strict';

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
  const until = (probe, what, ms = 30000) => waitFor(probe, what, ms, 100);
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
