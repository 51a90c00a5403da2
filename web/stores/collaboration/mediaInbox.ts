// The media inbox: pending timing requests, reorder requests and team
// messages from the room, in memory and per window. It starts empty on every
// load; the room's replay buffer refills it with what is still pending.

import { collaborationActivity } from '../activityEntries';
import { recordActivity } from '../activity';
import { createStore, useStore } from '../createStore';
import type { ActivityDraft } from '../activityEntries';
import { COLLABORATION_ROLE_LABELS, type OperationalMessage, type ProgrammeReorderRequest, type TimingRequest } from '../../collaboration/protocol';
import { INBOX_LIMITS, upsertNewest, withoutId } from './inboxRules';

export interface MediaInboxState {
  messages: OperationalMessage[];
  timingRequests: TimingRequest[];
  reorderRequests: ProgrammeReorderRequest[];
  revision: number;
}

/** How many ids the inbox remembers as seen or answered. */
const REMEMBERED_IDS = 2_000;

const empty = (revision = 0): MediaInboxState => ({ messages: [], timingRequests: [], reorderRequests: [], revision });

export interface MediaInbox {
  getSnapshot(): MediaInboxState;
  subscribe(listener: () => void): () => void;
  receiveMessage(message: OperationalMessage): void;
  receiveTimingRequest(request: TimingRequest): void;
  receiveReorderRequest(request: ProgrammeReorderRequest): void;
  resolveTimingRequest(id: string): void;
  resolveReorderRequest(id: string): void;
  dismissMessage(id: string): void;
  clear(): void;
}

/** A set that forgets its oldest ids beyond a limit. */
function rememberedIds(limit: number) {
  const ids = new Set<string>();
  return {
    has: (id: string) => ids.has(id),
    add(id: string) {
      ids.delete(id);
      ids.add(id);
      if (ids.size > limit) ids.delete(ids.values().next().value as string);
    },
    clear: () => ids.clear(),
  };
}

export function createMediaInbox(record: (draft: ActivityDraft) => void): MediaInbox {
  const store = createStore<MediaInboxState>({ load: () => empty() });
  // Ids already logged: a request replayed by the room is logged once.
  const logged = rememberedIds(REMEMBERED_IDS);
  // Ids the operator already answered or dismissed: a replay must not bring them back.
  const answered = rememberedIds(REMEMBERED_IDS);

  const change = (patch: Partial<MediaInboxState>) => {
    const current = store.getSnapshot();
    store.set({ ...current, ...patch, revision: current.revision + 1 });
  };
  const logFirst = (id: string, draft: () => ActivityDraft) => {
    if (logged.has(id)) return;
    logged.add(id);
    record(draft());
  };
  const role = (value: keyof typeof COLLABORATION_ROLE_LABELS) => COLLABORATION_ROLE_LABELS[value];

  return {
    getSnapshot: store.getSnapshot,
    subscribe: store.subscribe,
    receiveMessage(message) {
      if (answered.has(message.id)) return;
      change({ messages: upsertNewest(store.getSnapshot().messages, message, INBOX_LIMITS.messages).list });
      logFirst(message.id, () => collaborationActivity.messageReceived(message.sentBy.displayName, role(message.sentBy.role), message.urgent));
    },
    receiveTimingRequest(request) {
      if (request.status !== 'pending' || answered.has(request.id)) return;
      change({ timingRequests: upsertNewest(store.getSnapshot().timingRequests, request, INBOX_LIMITS.timingRequests).list });
      logFirst(request.id, () =>
        collaborationActivity.timingRequestReceived(request.requestedBy.displayName, role(request.requestedBy.role), request.adjustmentMs),
      );
    },
    receiveReorderRequest(request) {
      if (request.status !== 'pending' || answered.has(request.id)) return;
      change({ reorderRequests: upsertNewest(store.getSnapshot().reorderRequests, request, INBOX_LIMITS.reorderRequests).list });
      logFirst(request.id, () => collaborationActivity.reorderRequested(request.requestedBy.displayName, role(request.requestedBy.role)));
    },
    resolveTimingRequest(id) {
      answered.add(id);
      const current = store.getSnapshot().timingRequests;
      if (current.some((entry) => entry.id === id)) change({ timingRequests: withoutId(current, id) });
    },
    resolveReorderRequest(id) {
      answered.add(id);
      const current = store.getSnapshot().reorderRequests;
      if (current.some((entry) => entry.id === id)) change({ reorderRequests: withoutId(current, id) });
    },
    dismissMessage(id) {
      answered.add(id);
      const current = store.getSnapshot().messages;
      if (current.some((entry) => entry.id === id)) change({ messages: withoutId(current, id) });
    },
    clear() {
      const current = store.getSnapshot();
      if (current.messages.length + current.timingRequests.length + current.reorderRequests.length === 0) return;
      store.set(empty(current.revision + 1));
    },
  };
}

export const mediaInbox: MediaInbox = createMediaInbox((draft) => recordActivity(draft));

export const inboxCount = (state: MediaInboxState): number => state.messages.length + state.timingRequests.length + state.reorderRequests.length;

export function useMediaInbox(): MediaInboxState {
  return useStore(mediaInbox);
}
