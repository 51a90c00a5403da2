// Opening media and stage backgrounds chosen by the operator: checked by
// type and size before they are read into a data URL.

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

export function readAsDataUrl(file: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => (typeof reader.result === 'string' ? resolve(reader.result) : reject(new Error('no data')));
    reader.onerror = () => reject(reader.error ?? new Error('read failed'));
    reader.readAsDataURL(file);
  });
}
