// Checks for the images and videos an output may carry (logo, background
// media) and reading them as data URLs. They stay on this device, inside the
// output's settings.

import type { BackgroundMediaType } from '../../stores/outputsModel';
import { STORAGE_LIMIT_TEXT } from '../../stores/storage';

export const LOGO_MAX_BYTES = 1_500_000;
export const IMAGE_MEDIA_MAX_BYTES = 1_500_000;
export const VIDEO_MEDIA_MAX_BYTES = 3_000_000;

const IMAGE_TYPES = ['image/png', 'image/jpeg', 'image/webp'];
const VIDEO_TYPES = ['video/mp4', 'video/webm'];

/** Says the limit the storage check enforces. */
export const MEDIA_STORAGE_NOTE = `Images up to 1.5 MB, videos up to 3 MB. Every logo and background shares Tavrelin's ${STORAGE_LIMIT_TEXT} of storage on this device and is kept twice, so about 1.8 MB of media fits in all; a file that does not fit is refused and the earlier one kept.`;

export const LOGO_ACCEPT = IMAGE_TYPES.join(',');
export const MEDIA_ACCEPT = [...IMAGE_TYPES, ...VIDEO_TYPES].join(',');

export interface FileLike {
  type: string;
  size: number;
}

/** The problem with a logo file, or null when it may be read. */
export function logoFileProblem(file: FileLike): string | null {
  if (!IMAGE_TYPES.includes(file.type)) return 'Use a PNG, JPEG or WebP image.';
  if (file.size > LOGO_MAX_BYTES) return 'Logo must be smaller than 1.5 MB.';
  return null;
}

/** The kind of a background media file, or the problem with it. */
export function mediaFileCheck(file: FileLike): { type: BackgroundMediaType } | { problem: string } {
  if (IMAGE_TYPES.includes(file.type)) {
    return file.size > IMAGE_MEDIA_MAX_BYTES ? { problem: 'Image must be smaller than 1.5 MB.' } : { type: 'image' };
  }
  if (VIDEO_TYPES.includes(file.type)) {
    return file.size > VIDEO_MEDIA_MAX_BYTES ? { problem: 'Video must be smaller than 3 MB.' } : { type: 'video' };
  }
  return { problem: 'Use PNG, JPEG, WebP, MP4 or WebM.' };
}

/** Reads a file as a data URL; rejects when it cannot be read. */
export function readAsDataUrl(file: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => (typeof reader.result === 'string' ? resolve(reader.result) : reject(new Error('not text')));
    reader.onerror = () => reject(reader.error ?? new Error('read failed'));
    reader.readAsDataURL(file);
  });
}

export const LOGO_READ_FAILED = 'Tavrelin could not read that image.';
export const MEDIA_READ_FAILED = 'Tavrelin could not read that file.';

/** The logo as a data URL, or the sentence to show. */
export async function readLogo(file: File): Promise<{ dataUrl: string } | { problem: string }> {
  const problem = logoFileProblem(file);
  if (problem) return { problem };
  try {
    const dataUrl = await readAsDataUrl(file);
    return dataUrl.startsWith('data:image/') ? { dataUrl } : { problem: LOGO_READ_FAILED };
  } catch {
    return { problem: LOGO_READ_FAILED };
  }
}

export async function readMedia(file: File): Promise<{ dataUrl: string; type: BackgroundMediaType } | { problem: string }> {
  const check = mediaFileCheck(file);
  if ('problem' in check) return check;
  try {
    return { dataUrl: await readAsDataUrl(file), type: check.type };
  } catch {
    return { problem: MEDIA_READ_FAILED };
  }
}
