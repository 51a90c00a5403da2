import { beforeEach, describe, expect, it, vi } from 'vitest';

const KEY = 'tavrelin.templates.v1';
const SEEDED = 'tavrelin.templates.seeded.v2';
const RETIRED = 'tavrelin.templates.legacy-starters-removed.v2';

async function freshStore() {
  vi.resetModules();
  return import('./templates');
}

const names = (list: readonly { name: string }[]) => list.map((t) => t.name);

beforeEach(() => localStorage.clear());

describe('starter templates', () => {
  it('a fresh installation gets exactly the three starters with their items in minutes', async () => {
    const s = await freshStore();
    const list = s.getTemplates();
    expect(names(list)).toEqual(['Conference Session', 'Workshop or Training', 'Live Event']);
    expect(list[0].items.map((i) => [i.title, i.durationSeconds, i.order])).toEqual([
      ['Welcome', 300, 0],
      ['Opening Remarks', 600, 1],
      ['Speaker Introduction', 300, 2],
      ['Main Presentation', 1800, 3],
      ['Questions and Answers', 900, 4],
      ['Closing Notes', 300, 5],
    ]);
    expect(list.every((t) => t.items.every((i) => i.pacePolicy === 'flexible' && i.notes === '' && /^tit-/.test(i.id)))).toBe(true);
    expect([localStorage.getItem(SEEDED), localStorage.getItem(RETIRED)]).toEqual(['1', '1']);
  });

  it('a deleted starter does not come back on the next load', async () => {
    let s = await freshStore();
    s.remove(s.getTemplates().find((t) => t.name === 'Live Event')!.id);
    s = await freshStore();
    expect(names(s.getTemplates())).toEqual(['Conference Session', 'Workshop or Training']);
  });

  it('retired starters are removed once; a user template named like a starter keeps that starter out', async () => {
    localStorage.setItem(KEY, JSON.stringify([
      { id: 'tpl-1', name: 'Sunday Service', items: [] },
      { id: 'tpl-2', name: 'live event ', description: 'mine', items: [] },
      { id: 'tpl-3', name: 'Sunday Service Extended', items: [] },
    ]));
    let s = await freshStore();
    expect(names(s.getTemplates())).toEqual(['Conference Session', 'Workshop or Training', 'live event', 'Sunday Service Extended']);
    // Recreated by the user afterwards: the marker keeps it.
    s.create({ name: 'Sunday Service' });
    s = await freshStore();
    expect(names(s.getTemplates())).toContain('Sunday Service');
  });

  it('a marker that cannot be read skips its step for this load', async () => {
    localStorage.setItem(KEY, JSON.stringify([{ id: 'tpl-1', name: 'Sunday Service', items: [] }]));
    const real = Storage.prototype.getItem;
    const spy = vi.spyOn(Storage.prototype, 'getItem').mockImplementation(function (this: Storage, key: string) {
      if (key === RETIRED || key === SEEDED) throw new DOMException('denied', 'SecurityError');
      return real.call(this, key);
    });
    const s = await freshStore();
    expect(names(s.getTemplates())).toEqual(['Sunday Service']);
    spy.mockRestore();
    expect(localStorage.getItem(SEEDED)).toBeNull();
  });
});

describe('template names', () => {
  it('are unique trimmed and case-insensitively, with numbered suggestions', async () => {
    const s = await freshStore();
    expect(s.isNameTaken('conference session ')).toBe(true);
    expect(s.suggestName('Conference Session')).toBe('Conference Session 2');
    s.create({ name: 'Conference Session 2' });
    expect(s.suggestName(' Conference Session ')).toBe('Conference Session 3');
    expect(s.suggestName('   ')).toBe('Untitled Template');
    expect(() => s.create({ name: ' CONFERENCE session' })).toThrow('A template named "CONFERENCE session" already exists.');
  });

  it.each([
    ['', 'Template name is required.'],
    ['   ', 'Template name is required.'],
    ['live EVENT', 'A template named "live EVENT" already exists.'],
    ['Brand new', null],
  ])('nameError(%j) is %j', async (name, error) => {
    const s = await freshStore();
    expect(s.nameError(name)).toBe(error);
  });

  it('renaming to its own name in another case is allowed, to another template’s is refused', async () => {
    const s = await freshStore();
    const live = s.getTemplates().find((t) => t.name === 'Live Event')!;
    expect(s.nameError('LIVE EVENT', live.id)).toBeNull();
    expect(s.update(live.id, { name: ' LIVE EVENT ' })?.name).toBe('LIVE EVENT');
    expect(() => s.update(live.id, { name: 'Workshop or training' })).toThrow('already exists');
    expect(s.getTemplate(live.id)?.name).toBe('LIVE EVENT');
  });

  it('duplicates with a free " Copy" name and copies description and items', async () => {
    const s = await freshStore();
    const source = s.getTemplates()[0];
    const first = s.duplicate(source.id)!;
    const second = s.duplicate(source.id)!;
    expect([first.name, second.name]).toEqual(['Conference Session Copy', 'Conference Session Copy 2']);
    expect(first.description).toBe(source.description);
    expect(first.items.map((i) => [i.title, i.durationSeconds])).toEqual(source.items.map((i) => [i.title, i.durationSeconds]));
    expect(first.items[0].templateId).toBe(first.id);
  });

  it('item actions renumber and an unknown template id does nothing', async () => {
    const s = await freshStore();
    const t = s.getTemplates()[0];
    const moved = s.moveItem(t.id, 0, 100)!;
    expect(moved.items.map((i) => i.order)).toEqual([0, 1, 2, 3, 4, 5]);
    expect(moved.items[5].title).toBe('Welcome');
    expect(s.addItem('tpl-none', { title: 'x' })).toBeNull();
    expect(s.remove('tpl-none')).toBe(false);
  });
});
