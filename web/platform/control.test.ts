import { describe, expect, it, vi } from 'vitest';
import { CONTROL_STATE_MAX_BYTES, linkToBridge, parsePageLink } from './control';

function bridge(windowLabel = 'main') {
  let request: ((id: number, verb: string, args: string) => void) | null = null;
  return {
    windowLabel,
    controlRequest: { connect: (fn: typeof request) => (request = fn) },
    controlReply: vi.fn(),
    controlState: vi.fn(),
    fire: (id: number, verb: string, args: string) => request?.(id, verb, args),
  };
}

describe('control link on the host bridge', () => {
  it('hands requests to the page and carries replies as JSON', () => {
    const b = bridge();
    const seen: unknown[] = [];
    const link = linkToBridge(b, (...call) => seen.push(call))!;
    b.fire(7, 'adjust', '{"seconds":60}');
    expect(seen).toEqual([[7, 'adjust', '{"seconds":60}']]);
    link.reply(7, false, 'No timer is live.');
    link.reply(8, true, { revision: 2 });
    expect(b.controlReply.mock.calls).toEqual([
      [7, false, '"No timer is live."'],
      [8, true, '{"revision":2}'],
    ]);
  });

  it('exists only in the main window of a host that has the control signals', () => {
    expect(linkToBridge(bridge('tavrelin-output-stage-display'), () => {})).toBeNull();
    const { controlRequest: _missing, ...older } = bridge();
    expect(linkToBridge(older, () => {})).toBeNull();
    expect(linkToBridge(null, () => {})).toBeNull();
  });

  it('does not send a state over the host limit, counting bytes rather than characters', () => {
    const b = bridge();
    const link = linkToBridge(b, () => {})!;
    // 2 bytes per "é": under the limit in characters, over it in bytes.
    expect(link.pushState({ text: 'é'.repeat(CONTROL_STATE_MAX_BYTES / 2) })).toBe(false);
    expect(b.controlState).not.toHaveBeenCalled();
    expect(link.pushState({ text: 'ok' })).toBe(true);
    expect(b.controlState).toHaveBeenCalledWith('{"text":"ok"}');
  });

  it('keeps the link when the page fails on a request', () => {
    const b = bridge();
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    linkToBridge(b, () => {
      throw new Error('boom');
    });
    expect(() => b.fire(1, 'start', '')).not.toThrow();
    error.mockRestore();
  });
});

describe('page link from the host', () => {
  it('reads the link the host describes and treats anything else as off', () => {
    const cases: Array<[unknown, unknown]> = [
      ['{"url":"ws://127.0.0.1:47290/v1/page","key":"abc","revision":12}', { url: 'ws://127.0.0.1:47290/v1/page', key: 'abc', revision: 12 }],
      ['{"url":"ws://127.0.0.1:47290/v1/page","key":"abc"}', { url: 'ws://127.0.0.1:47290/v1/page', key: 'abc', revision: 0 }],
      ['null', null],
      ['', null],
      ['{"url":"ws://attacker.example:47290/v1/page","key":"abc"}', null],
      ['{"url":"ws://127.0.0.1:47290/v1/page","key":""}', null],
      [42, null],
    ];
    for (const [json, link] of cases) expect(parsePageLink(json)).toEqual(link);
  });

  it('tells the page the current link, then every change, and says when the host has none', () => {
    const b = bridge();
    let changed: ((json: string) => void) | null = null;
    const withLink = {
      ...b,
      controlLink: (callback: (json: string) => void) => callback('{"url":"ws://127.0.0.1:5000/v1/page","key":"k"}'),
      controlLinkChanged: { connect: (fn: (json: string) => void) => (changed = fn) },
    };
    const seen: unknown[] = [];
    expect(linkToBridge(withLink, () => {})!.watchPageLink((link) => seen.push(link))).toBe(true);
    changed!('null');
    expect(seen).toEqual([{ url: 'ws://127.0.0.1:5000/v1/page', key: 'k', revision: 0 }, null]);
    expect(linkToBridge(bridge(), () => {})!.watchPageLink(() => {})).toBe(false);
  });
});
