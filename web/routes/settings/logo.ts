// Turns an uploaded logo into the small JPEG data URL stored in settings:
// at most 640 × 240 pixels, transparency flattened onto white.

import { LOGO_DATA_URL_MAX } from '../../stores/settingsModel';

export const LOGO_TYPE_ERROR = 'Use a PNG, JPEG or WebP image.';
export const LOGO_SIZE_ERROR = 'Logo must be smaller than 2 MB.';
export const LOGO_DECODE_ERROR = 'Tavrelin could not read that image.';
export const LOGO_CANVAS_ERROR = 'Tavrelin could not process that image.';
export const LOGO_TOO_LARGE_ERROR = 'That logo is still too large after resizing. Try a simpler image.';

export const LOGO_TYPES = ['image/png', 'image/jpeg', 'image/webp'] as const;
export const LOGO_MAX_BYTES = 2_000_000;
const MAX_WIDTH = 640;
const MAX_HEIGHT = 240;
const JPEG_QUALITY = 0.86;

export type LogoResult = { ok: true; dataUrl: string } | { ok: false; error: string };

/** The file checks made before anything is decoded. */
export function checkLogoFile(file: { type: string; size: number }): string | null {
  if (!(LOGO_TYPES as readonly string[]).includes(file.type)) return LOGO_TYPE_ERROR;
  if (file.size > LOGO_MAX_BYTES) return LOGO_SIZE_ERROR;
  return null;
}

/** The drawn size: shrunk (never enlarged) to fit 640 × 240, at least 1 × 1. */
export function logoDrawSize(width: number, height: number): { width: number; height: number } {
  const scale = Math.min(1, MAX_WIDTH / width, MAX_HEIGHT / height);
  return { width: Math.max(1, Math.round(width * scale)), height: Math.max(1, Math.round(height * scale)) };
}

export interface DecodedImage {
  source: CanvasImageSource;
  width: number;
  height: number;
  release(): void;
}

function decodeWithImageElement(file: Blob): Promise<DecodedImage> {
  return new Promise((resolve, reject) => {
    const url = URL.createObjectURL(file);
    const image = new Image();
    image.onload = () => {
      if (!image.naturalWidth || !image.naturalHeight) {
        URL.revokeObjectURL(url);
        reject(new Error('empty image'));
        return;
      }
      resolve({ source: image, width: image.naturalWidth, height: image.naturalHeight, release: () => URL.revokeObjectURL(url) });
    };
    image.onerror = () => {
      URL.revokeObjectURL(url);
      reject(new Error('undecodable image'));
    };
    image.src = url;
  });
}

export interface LogoDeps {
  decode: (file: Blob) => Promise<DecodedImage>;
  createCanvas: () => HTMLCanvasElement;
}

const browserDeps: LogoDeps = {
  decode: decodeWithImageElement,
  createCanvas: () => document.createElement('canvas'),
};

export async function resizeLogo(file: File, deps: LogoDeps = browserDeps): Promise<LogoResult> {
  const problem = checkLogoFile(file);
  if (problem) return { ok: false, error: problem };

  let image: DecodedImage;
  try {
    image = await deps.decode(file);
  } catch {
    return { ok: false, error: LOGO_DECODE_ERROR };
  }
  try {
    const size = logoDrawSize(image.width, image.height);
    let context: CanvasRenderingContext2D | null = null;
    let canvas: HTMLCanvasElement | null = null;
    try {
      canvas = deps.createCanvas();
      canvas.width = size.width;
      canvas.height = size.height;
      context = canvas.getContext('2d');
    } catch {
      context = null;
    }
    if (!canvas || !context) return { ok: false, error: LOGO_CANVAS_ERROR };
    context.fillStyle = '#ffffff';
    context.fillRect(0, 0, size.width, size.height);
    context.drawImage(image.source, 0, 0, size.width, size.height);
    let dataUrl: string;
    try {
      dataUrl = canvas.toDataURL('image/jpeg', JPEG_QUALITY);
    } catch {
      return { ok: false, error: LOGO_CANVAS_ERROR };
    }
    if (!dataUrl.startsWith('data:image/jpeg;base64,')) return { ok: false, error: LOGO_CANVAS_ERROR };
    if (dataUrl.length > LOGO_DATA_URL_MAX) return { ok: false, error: LOGO_TOO_LARGE_ERROR };
    return { ok: true, dataUrl };
  } finally {
    image.release();
  }
}
