import { describe, expect, it } from 'vitest';
import { liveIndicatorFor } from './liveIndicatorRules';

describe('liveIndicatorFor', () => {
  it.each([
    ['nothing live', { pathname: '/', timerLive: false, liveProgrammeId: null }, null],
    ['quick timer, elsewhere', { pathname: '/settings', timerLive: true, liveProgrammeId: null }, 'Live Timer'],
    ['quick timer, on its console', { pathname: '/live', timerLive: true, liveProgrammeId: null }, null],
    ['quick timer, console with trailing slash', { pathname: '/live/', timerLive: true, liveProgrammeId: null }, null],
    ['programme, on the builder', { pathname: '/programmes/prg-1', timerLive: true, liveProgrammeId: 'prg-1' }, 'Live Programme'],
    ['programme, on its console', { pathname: '/programmes/prg-1/live', timerLive: true, liveProgrammeId: 'prg-1' }, null],
    ['programme, on the quick timer console', { pathname: '/live', timerLive: true, liveProgrammeId: 'prg-1' }, 'Live Programme'],
    ['programme ready, timer idle', { pathname: '/', timerLive: false, liveProgrammeId: 'prg-1' }, 'Live Programme'],
  ])('%s', (_label, input, label) => {
    expect(liveIndicatorFor(input)?.label ?? null).toBe(label);
  });

  it('links back to the programme console', () => {
    expect(liveIndicatorFor({ pathname: '/', timerLive: true, liveProgrammeId: 'prg-1' })).toEqual({
      label: 'Live Programme',
      action: 'Return to Programme',
      to: '/programmes/prg-1/live',
    });
  });
});
