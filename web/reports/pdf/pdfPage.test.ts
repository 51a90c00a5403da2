import { describe, expect, it } from 'vitest';
import { PdfPage, pdfNumber } from './pdfPage';

describe('PdfPage drawing commands', () => {
  it.each([
    [0, '0'],
    [-0, '0'],
    [7, '7'],
    [-42, '-42'],
    [1000, '1000'],
    [999_999_999, '999999999'],
    [163.67, '163.67'],
    [0.5, '0.5'],
    [0.05, '0.05'],
    [-0.004, '0'],
    [-0.006, '-0.01'],
    [2.999, '3'],
    [-12.345, '-12.34'],
    [-12.346, '-12.35'],
    [1e12 + 0.5, pdfNumber(1e12 + 0.5)],
  ])('writes %s as %s, as pdfNumber does', (value, text) => {
    expect(pdfNumber(value)).toBe(text);
    const page = new PdfPage();
    page.fillRect(value, 1, 2, 3, [1, 1, 1]);
    expect(page.content()).toBe(`1 1 1 rg\n${text} 1 2 3 re f`);
  });

  it('separates commands by line breaks, sets state only when it changes and keeps every byte of a long page', () => {
    const page = new PdfPage();
    for (let row = 0; row < 400; row += 1) {
      page.text(51, 568 - row, `Row ${row} (a\\b)`, { size: 8 });
      page.line(42, 561 - row, 553, 561 - row, [0.84, 0.88, 0.85]);
    }
    const lines = page.content().split('\n');
    expect(lines.slice(0, 5)).toEqual([
      '0.07 0.1 0.08 rg',
      'BT /F1 8 Tf 51 568 Td (Row 0 \\(a\\\\b\\)) Tj ET',
      '0.84 0.88 0.85 RG',
      '1 w',
      '42 561 m 553 561 l S',
    ]);
    expect(lines.at(-2)).toBe('BT 51 169 Td (Row 399 \\(a\\\\b\\)) Tj ET');
    expect(lines).toHaveLength(2 + 3 + 399 * 2);
    expect(new TextDecoder().decode(page.bytes())).toBe(page.content());
  });

  it('draws paths: a stroked line and a closed filled shape', () => {
    const page = new PdfPage();
    page.polyline([[1, 2], [3.25, 4]], [0, 0, 0], 2);
    page.fillPolygon([[0, 0], [1, 0], [0, 1]], [1, 0, 0]);
    expect(page.content()).toBe('0 0 0 RG\n2 w\n1 2 m 3.25 4 l S\n1 0 0 rg\n0 0 m 1 0 l 0 1 l h f');
  });
});
