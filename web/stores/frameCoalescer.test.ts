import { describe, expect, it } from 'vitest';
import { createFrameCoalescer } from './frameCoalescer';

function fakeFrames() {
  const queue: Array<() => void> = [];
  return { schedule: (run: () => void) => queue.push(run), runFrame: () => queue.splice(0).forEach((run) => run()), queued: () => queue.length };
}

describe('frame coalescer', () => {
  it('delivers only the latest value of a burst, once per frame', () => {
    const frames = fakeFrames();
    const sent: string[] = [];
    const c = createFrameCoalescer<string>((v) => sent.push(v), frames.schedule);
    for (const v of ['#100000', '#200000', '#300000']) c.push(v);
    expect(frames.queued()).toBe(1);
    expect(sent).toEqual([]);
    frames.runFrame();
    expect(sent).toEqual(['#300000']);
    c.push('#400000');
    c.push('#500000');
    frames.runFrame();
    frames.runFrame();
    expect(sent).toEqual(['#300000', '#500000']);
  });

  it('flush delivers a waiting value at once and the frame then sends nothing more', () => {
    const frames = fakeFrames();
    const sent: string[] = [];
    const c = createFrameCoalescer<string>((v) => sent.push(v), frames.schedule);
    c.flush();
    expect(sent).toEqual([]);
    c.push('#abcdef');
    c.flush();
    frames.runFrame();
    expect(sent).toEqual(['#abcdef']);
  });
});
