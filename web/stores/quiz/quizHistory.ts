// Completed quizzes, newest first, at most 50, kept per account scope. The
// scope is looked up at every read so the list follows the signed-in
// account at once.

import { notifyListeners, type Listener } from '../createStore';
import { parseList, quizHistoryKey, readRaw, WINDOW_EVENTS, writeJson } from '../storage';
import { isRecord, type ParticipantType, type QuizParticipant, type QuizResult, type QuizState } from './quizModel';
import { currentQuizScope } from './quizScope';

export const MAX_HISTORY = 50;

export interface QuizHistoryEntry {
  id: string;
  name: string;
  participantType: ParticipantType;
  startedAt: number;
  endedAt: number;
  participants: QuizParticipant[];
  results: QuizResult[];
}

export function historyEntryFor(state: QuizState, id: string, endedAt: number): QuizHistoryEntry {
  return {
    id,
    name: state.name.trim() || 'Untitled quiz',
    participantType: state.participantType,
    startedAt: state.sessionStartedAt ?? endedAt,
    endedAt,
    participants: state.participants.map((p) => ({ ...p, lifelinesUsed: [...p.lifelinesUsed] })),
    results: state.results.map((r) => ({ ...r })),
  };
}

export function normaliseHistory(list: readonly unknown[]): QuizHistoryEntry[] {
  return list
    .filter(
      (e): e is Record<string, unknown> =>
        isRecord(e) && typeof e.id === 'string' && typeof e.name === 'string' && Array.isArray(e.participants) && Array.isArray(e.results),
    )
    .map((e) => ({
      id: e.id as string,
      name: e.name as string,
      participantType: (e.participantType === 'team' ? 'team' : 'individual') as ParticipantType,
      startedAt: typeof e.startedAt === 'number' ? e.startedAt : 0,
      endedAt: typeof e.endedAt === 'number' ? e.endedAt : 0,
      participants: e.participants as QuizParticipant[],
      results: e.results as QuizResult[],
    }))
    .slice(0, MAX_HISTORY);
}

const listeners = new Set<Listener>();
let cache: { key: string; raw: string | null; list: QuizHistoryEntry[] } | null = null;
let watching = false;

function watch(): void {
  if (watching || typeof window === 'undefined') return;
  watching = true;
  const changed = () => notifyListeners(listeners, 'quiz history');
  window.addEventListener('storage', (event) => {
    if (event.key === null || event.key.startsWith('tavrelin.quiz-history.') || event.key === 'tavrelin.account.session.v1') changed();
  });
  window.addEventListener(WINDOW_EVENTS.accountChanged, changed);
}

/** The history of the current account, newest first (the same array until it changes). */
export function getQuizHistory(): QuizHistoryEntry[] {
  const key = quizHistoryKey(currentQuizScope());
  const raw = readRaw(key);
  if (cache && cache.key === key && cache.raw === raw) return cache.list;
  cache = { key, raw, list: normaliseHistory(parseList(raw)) };
  return cache.list;
}

export function subscribeQuizHistory(listener: Listener): () => void {
  watch();
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
  };
}

function writeHistory(list: QuizHistoryEntry[]): void {
  writeJson(quizHistoryKey(currentQuizScope()), list);
  cache = null;
  notifyListeners(listeners, 'quiz history');
}

export function saveQuizHistoryEntry(entry: QuizHistoryEntry): void {
  writeHistory([entry, ...getQuizHistory()].slice(0, MAX_HISTORY));
}

export function removeQuizHistoryEntry(id: string): void {
  const list = getQuizHistory();
  if (list.some((e) => e.id === id)) writeHistory(list.filter((e) => e.id !== id));
}

export const quizHistoryStore = { getSnapshot: getQuizHistory, subscribe: subscribeQuizHistory };
