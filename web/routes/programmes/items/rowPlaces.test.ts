import { describe, expect, it } from 'vitest';
import { createRowPlaces } from './rowPlaces';

function watched(ids: string[], starts: string[] | null = null) {
  const places = createRowPlaces();
  places.load(ids, starts);
  places.publish();
  const heard: string[] = [];
  for (const id of ids) places.subscribe(id, () => heard.push(id));
  return { places, heard };
}

describe('row places', () => {
  it.each([
    ['last row to the top: every row moves', ['a', 'b', 'c', 'd'], ['d', 'a', 'b', 'c'], ['a', 'b', 'c', 'd']],
    ['two middle rows swap: only they change', ['a', 'b', 'c', 'd'], ['a', 'c', 'b', 'd'], ['b', 'c']],
    ['a row added at the end: the old last row is no longer last', ['a', 'b'], ['a', 'b', 'c'], ['b']],
    ['nothing moved', ['a', 'b', 'c'], ['a', 'b', 'c'], []],
  ])('%s', (_, before, after, expected) => {
    const { places, heard } = watched(before);
    places.load(after, null);
    expect(heard).toEqual([]); // nobody hears of a list before it is drawn
    places.publish();
    expect(heard.sort()).toEqual(expected);
    expect(after.map((id) => places.place(id)?.index)).toEqual(after.map((_, i) => i));
  });

  it('tells rows whose planned start changed, and forgets rows that left', () => {
    const { places, heard } = watched(['a', 'b', 'c'], ['09:00', '09:05', '09:20']);
    places.load(['a', 'b', 'c'], ['09:00', '09:10', '09:25']);
    places.publish();
    expect(heard.sort()).toEqual(['b', 'c']);
    places.load(['a', 'c'], ['09:00', '09:10']);
    expect(places.place('b')).toBeNull();
    expect(places.place('c')).toEqual({ index: 1, plannedStart: '09:10' });
    expect(places.count()).toBe(2);
  });

  it('stops calling a listener once it unsubscribes', () => {
    const places = createRowPlaces();
    places.load(['a', 'b'], null);
    places.publish();
    const heard: string[] = [];
    const stop = places.subscribe('a', () => heard.push('a'));
    stop();
    places.load(['b', 'a'], null);
    places.publish();
    expect(heard).toEqual([]);
  });
});
