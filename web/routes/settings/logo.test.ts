import { describe, expect, it, vi } from 'vitest';
import { checkLogoFile, logoDrawSize, resizeLogo, type LogoDeps } from './logo';

const file = (type: string, size = 1000) => {
  const f = new File(['x'], 'logo', { type });
  Object.defineProperty(f, 'size', { value: size });
  return f;
};

function fakeDeps(options: { width?: number; height?: number; decodeFails?: boolean; noContext?: boolean; dataUrl?: string } = {}) {
  const calls: string[] = [];
  const context = {
    fillStyle: '',
    fillRect: (...a: number[]) => calls.push(`fill ${context.fillStyle} ${a.join(' ')}`),
    drawImage: (_: unknown, ...a: number[]) => calls.push(`draw ${a.join(' ')}`),
  };
  const canvas = {
    width: 0,
    height: 0,
    getContext: () => (options.noContext ? null : context),
    toDataURL: (type: string, quality: number) => {
      calls.push(`encode ${type} ${quality}`);
      return options.dataUrl ?? 'data:image/jpeg;base64,AAAA';
    },
  };
  const release = vi.fn();
  const deps: LogoDeps = {
    decode: async () => {
      if (options.decodeFails) throw new Error('bad');
      return { source: {} as CanvasImageSource, width: options.width ?? 1280, height: options.height ?? 240, release };
    },
    createCanvas: () => canvas as unknown as HTMLCanvasElement,
  };
  return { deps, calls, canvas, release };
}

describe('logo upload', () => {
  it.each<[string, number, string | null]>([
    ['image/png', 1000, null],
    ['image/jpeg', 2_000_000, null],
    ['image/webp', 10, null],
    ['image/gif', 10, 'Use a PNG, JPEG or WebP image.'],
    ['image/svg+xml', 10, 'Use a PNG, JPEG or WebP image.'],
    ['image/png', 2_000_001, 'Logo must be smaller than 2 MB.'],
  ])('%s of %i bytes → %s', (type, size, error) => {
    expect(checkLogoFile({ type, size })).toBe(error);
  });

  it.each([
    [1280, 240, 640, 120],
    [320, 480, 160, 240],
    [200, 100, 200, 100],
    [5000, 1, 640, 1],
    [1, 5000, 1, 240],
  ])('%i×%i is drawn at %i×%i', (w, h, dw, dh) => {
    expect(logoDrawSize(w, h)).toEqual({ width: dw, height: dh });
  });

  it('draws on white at the reduced size and stores a JPEG of quality 0.86', async () => {
    const { deps, calls, canvas, release } = fakeDeps({ width: 1280, height: 240 });
    const result = await resizeLogo(file('image/png'), deps);
    expect(result).toEqual({ ok: true, dataUrl: 'data:image/jpeg;base64,AAAA' });
    expect([canvas.width, canvas.height]).toEqual([640, 120]);
    expect(calls).toEqual(['fill #ffffff 0 0 640 120', 'draw 0 0 640 120', 'encode image/jpeg 0.86']);
    expect(release).toHaveBeenCalled();
  });

  it.each([
    [{ decodeFails: true }, 'Tavrelin could not read that image.'],
    [{ noContext: true }, 'Tavrelin could not process that image.'],
    [{ dataUrl: 'data:image/jpeg;base64,' + 'A'.repeat(950_000) }, 'That logo is still too large after resizing. Try a simpler image.'],
  ])('reports %j as %s', async (options, error) => {
    const { deps } = fakeDeps(options);
    expect(await resizeLogo(file('image/webp'), deps)).toEqual({ ok: false, error });
  });

  it('checks the file before decoding it', async () => {
    const { deps } = fakeDeps();
    const decode = vi.spyOn(deps, 'decode');
    expect(await resizeLogo(file('application/pdf'), deps)).toEqual({ ok: false, error: 'Use a PNG, JPEG or WebP image.' });
    expect(decode).not.toHaveBeenCalled();
  });
});
