// The route tree, built from the route table: a root that keeps the document
// title in step with the page, a shell layout for operator pages and a bare
// layout for display pages. Pages load lazily, one bundle per route.

import {
  createRootRoute,
  createRoute,
  createRouter,
  lazyRouteComponent,
  Outlet,
  useMatches,
  type AnyRoute,
} from '@tanstack/react-router';
import { useEffect } from 'react';
import { APP_NAME, NOT_FOUND_TITLE, ROUTE_TABLE, type RouteEntry } from './routeTable';
import { Shell } from './Shell';
import { NotFoundPage, RenderErrorPage } from './StatusPages';

declare module '@tanstack/router-core' {
  interface StaticDataRouteOption {
    title?: string;
    layout?: RouteEntry['layout'];
  }
}

function setNoIndex(noIndex: boolean) {
  let meta = document.head.querySelector<HTMLMetaElement>('meta[name="robots"]');
  if (!noIndex) {
    meta?.remove();
    return;
  }
  if (!meta) {
    meta = document.createElement('meta');
    meta.name = 'robots';
    document.head.appendChild(meta);
  }
  meta.content = 'noindex, nofollow';
}

function DocumentHead() {
  const matches = useMatches();
  const leaf = [...matches].reverse().find((m) => m.staticData?.title);
  const title = leaf?.staticData.title;
  const display = leaf?.staticData.layout === 'display';
  useEffect(() => {
    if (title) document.title = title;
    setNoIndex(display);
  }, [title, display]);
  return null;
}

function RootFrame() {
  return (
    <>
      <DocumentHead />
      <Outlet />
    </>
  );
}

function ShellLayout() {
  return (
    <Shell>
      <Outlet />
    </Shell>
  );
}

function ShellNotFound() {
  return (
    <Shell>
      <NotFoundPage />
    </Shell>
  );
}

export function buildRouteTree(table: readonly RouteEntry[] = ROUTE_TABLE): AnyRoute {
  const rootRoute = createRootRoute({ component: RootFrame, notFoundComponent: ShellNotFound });
  const shellRoute = createRoute({ getParentRoute: () => rootRoute, id: 'shell', component: ShellLayout });
  const displayRoute = createRoute({ getParentRoute: () => rootRoute, id: 'display', component: Outlet });

  const pageRoute = (entry: RouteEntry & { page: NonNullable<RouteEntry['page']> }) =>
    createRoute({
      getParentRoute: () => (entry.layout === 'shell' ? shellRoute : displayRoute),
      path: entry.path === '/' ? '/' : entry.path.replace(/\/+$/, ''),
      component: lazyRouteComponent(entry.page),
      staticData: { title: entry.title, layout: entry.layout },
    });

  const built = table.filter((e): e is RouteEntry & { page: NonNullable<RouteEntry['page']> } => !!e.page);
  const shellChildren = built.filter((e) => e.layout === 'shell').map(pageRoute);
  const displayChildren = built.filter((e) => e.layout === 'display').map(pageRoute);

  // Every other address: the 404 page inside the same frame, so the shell
  // (and its services) stays mounted while the operator moves around.
  const unknownRoute = createRoute({
    getParentRoute: () => shellRoute,
    path: '$',
    component: NotFoundPage,
    staticData: { title: NOT_FOUND_TITLE, layout: 'shell' },
  });

  return rootRoute.addChildren([shellRoute.addChildren([...shellChildren, unknownRoute]), displayRoute.addChildren(displayChildren)]);
}

export function createAppRouter() {
  return createRouter({
    routeTree: buildRouteTree(),
    defaultErrorComponent: RenderErrorPage,
    defaultNotFoundComponent: NotFoundPage,
    defaultPreload: 'intent',
    trailingSlash: 'never',
    scrollRestoration: true,
  });
}

export const DEFAULT_TITLE = APP_NAME;
