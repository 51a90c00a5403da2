// Steps a browser test takes with the account card in Settings.

import type { Page } from 'playwright-core';

/** Opens Settings at `origin` and signs in through the account dialog; resolves once the card says "Signed in". */
export async function signInFromSettings(page: Page, origin: string, email: string, password: string): Promise<void> {
  await page.goto(`${origin}/settings`);
  await page.getByRole('heading', { name: 'Settings', level: 1 }).waitFor();
  const card = page.getByRole('region', { name: 'Tavrelin account' });
  await card.getByRole('button', { name: 'Sign in' }).click();
  const dialog = page.getByRole('dialog', { name: 'Connect your account' });
  await dialog.getByRole('radio', { name: 'Sign in' }).click();
  await dialog.getByLabel('Email').fill(email);
  await dialog.getByLabel('Password').fill(password);
  await dialog.getByRole('button', { name: 'Sign in' }).click();
  await dialog.waitFor({ state: 'detached' });
  await card.getByText('Signed in').waitFor();
}
