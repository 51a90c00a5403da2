import { describe, expect, it } from 'vitest';
import { checkBackgroundFile, checkIntroFile, readChosenMedia } from './mediaFiles';

describe('quiz media checks', () => {
  it.each([
    ['image/png', 1_500_000, { ok: true, kind: 'image' }],
    ['image/webp', 1_500_001, { ok: false, message: 'Intro image must be smaller than 1.5 MB.' }],
    ['video/webm', 3_000_000, { ok: true, kind: 'video' }],
    ['video/mp4', 3_000_001, { ok: false, message: 'Intro video must be smaller than 3 MB.' }],
    ['image/gif', 10, { ok: false, message: 'Use a PNG, JPEG, WebP, MP4 or WebM intro file.' }],
  ])('opening media %s of %i bytes', (type, size, outcome) => {
    expect(checkIntroFile(type, size)).toEqual(outcome);
  });

  it.each([
    ['image/jpeg', 2_000_000, { ok: true, kind: 'image' }],
    ['image/png', 2_000_001, { ok: false, message: 'Quiz background images must be smaller than 2 MB.' }],
    ['video/mp4', 10, { ok: false, message: 'Use a PNG, JPEG or WebP background image.' }],
  ])('background %s of %i bytes', (type, size, outcome) => {
    expect(checkBackgroundFile(type, size)).toEqual(outcome);
  });

  it('reads an accepted file, clears the chooser and passes on what the taker says', async () => {
    const file = new File([new Uint8Array([137, 80, 78, 71])], 'logo.png', { type: 'image/png' });
    const input = { files: [file] as unknown as FileList, value: 'C:\\fakepath\\logo.png' };
    let taken = '';
    const problem = await readChosenMedia({ target: input }, checkBackgroundFile, (dataUrl) => ((taken = dataUrl), 'Too big for storage'), 'unreadable');
    expect(input.value).toBe('');
    expect(taken).toBe('data:image/png;base64,iVBORw==');
    expect(problem).toBe('Too big for storage');
    const refused = await readChosenMedia({ target: { files: [new File(['x'], 'a.gif', { type: 'image/gif' })] as unknown as FileList, value: '' } }, checkBackgroundFile, () => '', 'unreadable');
    expect(refused).toBe('Use a PNG, JPEG or WebP background image.');
  });
});
