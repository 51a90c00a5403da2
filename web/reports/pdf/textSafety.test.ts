import { describe, expect, it } from 'vitest';
import { escapePdfString, pdfSafeText, wrapPdfText } from './textSafety';
import { PdfPage } from './pdfPage';
import { writePdf } from './pdfFile';

describe('text for the standard fonts', () => {
  it.each([
    ['Café Noël', 'Cafe Noel'],
    ['A–B—C‐D', 'A-B-C-D'],
    ['‘single’ “double”', `'single' "double"`],
    ['日本 €5 ﬁne', '?? ?5 fine'],
    ['tab\there\nnew', 'tab?here?new'],
  ])('%s becomes %s', (input, safe) => {
    expect(pdfSafeText(input)).toBe(safe);
    expect(pdfSafeText(safe)).toBe(safe);
  });

  it('escapes what would end or break a PDF string', () => {
    expect(escapePdfString('a (b) \\ c')).toBe('a \\(b\\) \\\\ c');
    const page = new PdfPage();
    page.text(10, 20, 'Closing) Tj (injected', { size: 9 });
    expect(page.content()).toContain('(Closing\\) Tj \\(injected) Tj ET');
  });

  it('wraps word by word at the width, cutting only words longer than a line', () => {
    // 9 pt over 100 points: at most max(12, floor(100 / 4.68)) = 21 characters.
    expect(wrapPdfText('Review repeat overruns before the next planning meeting', 100, 9)).toEqual([
      'Review repeat',
      'overruns before the',
      'next planning meeting',
    ]);
    expect(wrapPdfText('x'.repeat(30), 10, 9)).toEqual(['x'.repeat(12), 'x'.repeat(12), 'x'.repeat(6)]);
    expect(wrapPdfText('   ', 100, 9)).toEqual([]);
  });
});

describe('the PDF file', () => {
  it('points every cross-reference entry at its object and ends with %%EOF', () => {
    const page = new PdfPage();
    page.text(42, 700, 'Hello', { size: 12 });
    const bytes = writePdf([page.content(), page.content()]);
    const text = new TextDecoder().decode(bytes);
    expect(text.startsWith('%PDF-1.4\n')).toBe(true);
    expect(text.endsWith('%%EOF')).toBe(true);
    const startXref = Number(/startxref\n(\d+)\n%%EOF$/.exec(text)?.[1]);
    expect(text.slice(startXref, startXref + 4)).toBe('xref');
    const entries = text.slice(startXref).split('\n').slice(3, 3 + 8);
    entries.forEach((entry, index) => {
      expect(entry).toMatch(/^\d{10} 00000 n $/);
      expect(text.slice(Number(entry.slice(0, 10))).startsWith(`${index + 1} 0 obj\n`)).toBe(true);
    });
    expect(text).toContain('/Type /Pages /Count 2 /Kids [6 0 R 7 0 R]');
    expect(text).toContain('<< /Size 10 /Root 9 0 R >>');
  });
});
