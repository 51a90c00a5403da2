import { createMemoryHistory, createRouter, RouterProvider } from '@tanstack/react-router';
import { act } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { RouteEntry } from './routeTable';
import { buildRouteTree } from './router';
import { RenderErrorPage } from './StatusPages';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;
window.scrollTo = () => {};

let root: Root | null = null;
let host: HTMLDivElement | null = null;

afterEach(() => {
  act(() => root?.unmount());
  host?.remove();
  root = null;
  vi.restoreAllMocks();
});

let failing = false;
function Flaky() {
  if (failing) throw new Error('render failed');
  return <h1>Recovered page</h1>;
}

const TABLE: RouteEntry[] = [
  { path: '/', title: 'Tavrelin Live Event Timer', layout: 'shell', page: async () => ({ default: () => <h1>Home page</h1> }) },
  { path: '/flaky', title: 'Flaky — Tavrelin', layout: 'shell', page: async () => ({ default: Flaky }) },
  { path: '/display', title: 'Stage Display — Tavrelin', layout: 'display', page: async () => ({ default: () => <h1>Stage</h1> }) },
  { path: '/rooms', title: 'Rooms — Tavrelin', layout: 'shell' },
];

async function render(path: string) {
  const router = createRouter({
    routeTree: buildRouteTree(TABLE),
    history: createMemoryHistory({ initialEntries: [path] }),
    defaultErrorComponent: RenderErrorPage,
  });
  host = document.createElement('div');
  document.body.appendChild(host);
  root = createRoot(host);
  await act(async () => {
    root!.render(<RouterProvider router={router} />);
  });
  return router;
}

async function until(check: () => boolean) {
  await vi.waitFor(() => expect(check()).toBe(true), { timeout: 2000 });
}

const text = () => host?.textContent ?? '';

describe('router', () => {
  it('draws a page inside the shell and sets its title', async () => {
    await render('/');
    await until(() => text().includes('Home page'));
    expect(host!.querySelector('nav[aria-label="Main"]')).not.toBeNull();
    expect(document.title).toBe('Tavrelin Live Event Timer');
  });

  it('draws display pages without the shell and marks them not to be indexed', async () => {
    await render('/display');
    await until(() => text().includes('Stage'));
    expect(host!.querySelector('nav')).toBeNull();
    expect(document.title).toBe('Stage Display — Tavrelin');
    expect(document.head.querySelector('meta[name="robots"]')?.getAttribute('content')).toContain('noindex');
  });

  it.each(['/rooms', '/no/such/page'])('shows the 404 page for %s (unbuilt or unknown)', async (path) => {
    await render(path);
    await until(() => text().includes('Page not found'));
    expect(text()).toContain("The page you're looking for doesn't exist or has been moved.");
    expect(host!.querySelector('nav[aria-label="Main"]')).not.toBeNull();
    expect(document.title).toBe('Page not found — Tavrelin');
  });

  it('shows the render-error page and re-runs the route on "Try again"', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    failing = true;
    await render('/flaky');
    await until(() => text().includes("This page didn't load"));
    expect(text()).toContain('Something went wrong on our end. You can try refreshing or head back home.');
    expect(host!.querySelector('nav[aria-label="Main"]')).not.toBeNull();
    failing = false;
    const retry = [...host!.querySelectorAll('button')].find((b) => b.textContent === 'Try again')!;
    await act(async () => retry.click());
    await until(() => text().includes('Recovered page'));
  });
});
