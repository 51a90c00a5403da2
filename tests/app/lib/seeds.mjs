// Stored records for seeding the real app's localStorage in tests.

/** A main timer that started `duration - remaining` seconds ago and runs for `remaining` more. */
export function runningTimer(remaining, duration = 1200, extra = {}) {
  const now = Date.now();
  return {
    sessionId: 'sc-app-run',
    revision: 4,
    updatedAt: now,
    originalDuration: duration,
    storedRemaining: duration,
    endsAt: now + remaining * 1000,
    startedAt: now - (duration - remaining) * 1000,
    pausedAt: null,
    live: true,
    message: '',
    displayMode: 'timer',
    warningMode: 'automatic',
    customAmberAt: null,
    customBlinkAt: null,
    ...extra,
  };
}

/** The built-in stage display output; `fields` replaces any of its fields (e.g. monitorId, settings). */
export function stageOutput(fields = {}) {
  return {
    id: 'stage-display',
    name: 'Stage Display',
    type: 'physical',
    monitorId: null,
    enabled: true,
    source: { kind: 'main' },
    preset: 'standard',
    settings: {},
    overrides: {},
    ...fields,
  };
}

/** A stored programme, ready to go live, with one item per title (`seconds(order)` long). */
export function readyProgramme(id, name, titles, { seconds = () => 600, item = () => ({}) } = {}) {
  const now = Date.now();
  return {
    id,
    name,
    date: '',
    startTime: '',
    autoStart: false,
    autoStop: false,
    status: 'ready',
    createdAt: now,
    updatedAt: now,
    items: titles.map((title, order) => ({
      id: `itm-${id}-${order}`,
      programmeId: id,
      order,
      title,
      durationSeconds: seconds(order),
      notes: '',
      pacePolicy: 'flexible',
      ...item(order),
    })),
  };
}
