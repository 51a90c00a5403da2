import { describe, expect, it } from 'vitest';
import { logoFileProblem, mediaFileCheck, readLogo, readMedia } from './outputFiles';
import { assignedMonitorText, availableMonitors, monitorBadge, monitorBadgeText, repairNoticeText } from './outputManagerText';
import { defaultOutput } from '../../stores/outputsModel';
import { monitorRecords } from '../../stores/monitors';

describe('output file checks', () => {
  it.each([
    [{ type: 'image/png', size: 1_500_000 }, null],
    [{ type: 'image/webp', size: 1_500_001 }, 'Logo must be smaller than 1.5 MB.'],
    [{ type: 'image/gif', size: 10 }, 'Use a PNG, JPEG or WebP image.'],
    [{ type: 'image/svg+xml', size: 10 }, 'Use a PNG, JPEG or WebP image.'],
  ])('logo %o: %s', (file, problem) => {
    expect(logoFileProblem(file)).toBe(problem);
  });

  it.each([
    [{ type: 'image/jpeg', size: 1_500_000 }, { type: 'image' }],
    [{ type: 'image/jpeg', size: 1_500_001 }, { problem: 'Image must be smaller than 1.5 MB.' }],
    [{ type: 'video/webm', size: 3_000_000 }, { type: 'video' }],
    [{ type: 'video/mp4', size: 3_000_001 }, { problem: 'Video must be smaller than 3 MB.' }],
    [{ type: 'video/quicktime', size: 10 }, { problem: 'Use PNG, JPEG, WebP, MP4 or WebM.' }],
  ])('background media %o', (file, result) => {
    expect(mediaFileCheck(file)).toEqual(result);
  });

  it('reads an accepted file as a data URL and refuses the rest before reading', async () => {
    const png = new File([new Uint8Array([137, 80, 78, 71])], 'logo.png', { type: 'image/png' });
    expect(await readLogo(png)).toEqual({ dataUrl: 'data:image/png;base64,iVBORw==' });
    const webm = new File([new Uint8Array([1, 2, 3])], 'loop.webm', { type: 'video/webm' });
    expect(await readMedia(webm)).toEqual({ dataUrl: 'data:video/webm;base64,AQID', type: 'video' });
    const text = new File(['hello'], 'notes.txt', { type: 'text/plain' });
    expect(await readMedia(text)).toEqual({ problem: 'Use PNG, JPEG, WebP, MP4 or WebM.' });
  });
});

describe('output manager texts', () => {
  it.each([
    [1, 'Tavrelin recovered 1 duplicate display assignment. The extra card was kept, turned off and unassigned so no settings were lost.'],
    [3, 'Tavrelin recovered 3 duplicate display assignments. The extra cards were kept, turned off and unassigned so no settings were lost.'],
  ])('repair notice for %s', (count, text) => {
    expect(repairNoticeText(count)).toBe(text);
  });

  const monitors = monitorRecords([
    { x: 0, y: 0, width: 1920, height: 1080, scaleFactor: 1 },
    { x: 1920, y: 0, width: 1280, height: 720, scaleFactor: 1 },
  ]);
  const stage = { ...defaultOutput(), monitorId: 'monitor-1920-0' };
  const foyer = { ...defaultOutput('output-f'), name: 'Foyer', monitorId: 'monitor-0-0' };

  it('describes the assigned monitor, a disconnected one, or none', () => {
    expect(assignedMonitorText(stage, monitors)).toBe('External Display 1 · 1280 × 720');
    expect(assignedMonitorText({ ...stage, monitorId: 'monitor-5-5' }, monitors)).toBe('Assigned display disconnected');
    expect(assignedMonitorText({ ...stage, monitorId: null }, monitors)).toBe('No display assigned');
  });

  it('badges each monitor for the output being changed and lists the free ones', () => {
    expect(monitors.map((m) => monitorBadgeText(monitorBadge(m, stage, [stage, foyer])))).toEqual(['Assigned to Foyer', 'Current']);
    expect(availableMonitors(monitors, [stage])).toEqual([monitors[0]]);
    expect(availableMonitors(monitors, [stage, foyer])).toEqual([]);
  });
});
