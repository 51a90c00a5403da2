// Opening media and stage backgrounds chosen by the operator: checked by
// type and size before they are read into a data URL.

import { readAsDataUrl } from '../outputs/outputFiles';

export type MediaCheck = { ok: true; kind: 'image' | 'video' } | { ok: false; message: string };

const IMAGE_TYPES = ['image/png', 'image/jpeg', 'image/webp'];
const VIDEO_TYPES = ['video/mp4', 'video/webm'];

export function checkIntroFile(type: string, size: number): MediaCheck {
  if (IMAGE_TYPES.includes(type)) return size > 1_500_000 ? { ok: false, message: 'Intro image must be smaller than 1.5 MB.' } : { ok: true, kind: 'image' };
  if (VIDEO_TYPES.includes(type)) return size > 3_000_000 ? { ok: false, message: 'Intro video must be smaller than 3 MB.' } : { ok: true, kind: 'video' };
  return { ok: false, message: 'Use a PNG, JPEG, WebP, MP4 or WebM intro file.' };
}

export function checkBackgroundFile(type: string, size: number): MediaCheck {
  if (!IMAGE_TYPES.includes(type)) return { ok: false, message: 'Use a PNG, JPEG or WebP background image.' };
  return size > 2_000_000 ? { ok: false, message: 'Quiz background images must be smaller than 2 MB.' } : { ok: true, kind: 'image' };
}

/**
 * Reads the file chosen in `event` when it passes `check`, and hands its data
 * URL to `take`; answers the sentence to show ('' when all went well or no
 * file was chosen). `take` answers its own refusal, or '' when it kept it.
 */
export async function readChosenMedia(
  event: { target: { files: FileList | null; value: string } },
  check: (type: string, size: number) => MediaCheck,
  take: (dataUrl: string, file: File, kind: 'image' | 'video') => string,
  readFailure: string,
): Promise<string> {
  const file = event.target.files?.[0];
  event.target.value = '';
  if (!file) return '';
  const checked = check(file.type, file.size);
  if (!checked.ok) return checked.message;
  let dataUrl: string;
  try {
    dataUrl = await readAsDataUrl(file);
  } catch {
    return readFailure;
  }
  return take(dataUrl, file, checked.kind);
}
