// Whether the sidebar shows only icons. Read when the shell opens, stored as
// "true" / "false" on every change.

import { createStore } from '../stores/createStore';
import { readRaw, STORAGE_KEYS, writeRaw } from '../stores/storage';

export const sidebarCollapsedStore = createStore<boolean>({
  load: () => readRaw(STORAGE_KEYS.sidebarCollapsed) === 'true',
});

export function setSidebarCollapsed(collapsed: boolean): void {
  writeRaw(STORAGE_KEYS.sidebarCollapsed, collapsed ? 'true' : 'false');
  sidebarCollapsedStore.set(collapsed);
}
