import { describe, expect, it } from 'vitest';
import { authenticatedDevicesText, errorText } from './roomTexts';

describe('collaboration screen texts', () => {
  it.each([
    [0, '0 authenticated devices'],
    [1, '1 authenticated device'],
    [2, '2 authenticated devices'],
  ])('counts %i device(s) as "%s"', (count, text) => {
    expect(authenticatedDevicesText(count)).toBe(text);
  });

  it('shows the host sentence, or the fallback for anything that is not one', () => {
    expect(errorText('no collaboration room', 'fallback')).toBe('no collaboration room');
    expect(errorText(new Error('raw'), 'fallback')).toBe('fallback');
    expect(errorText('  ', 'fallback')).toBe('fallback');
  });
});
