import { describe, expect, it } from 'vitest';
import { endProgrammeText, itemPositionText } from './consoleText';

describe('console wording', () => {
  it.each([
    [0, 'The live timer stops, the stage display clears and the programme is marked completed.'],
    [1, 'Sunday is still live. 1 programme item has not been run. Ending now will stop the live timer and mark the remaining item as Not Run.'],
    [3, 'Sunday is still live. 3 programme items have not been run. Ending now will stop the live timer and mark the remaining items as Not Run.'],
  ])('end question with %i upcoming', (k, text) => {
    expect(endProgrammeText('Sunday', k)).toBe(text);
  });

  it('counts the position from 1, and 0 before the start', () => {
    expect(itemPositionText(-1, 4)).toBe('Item 0 of 4');
    expect(itemPositionText(2, 4)).toBe('Item 3 of 4');
  });
});
