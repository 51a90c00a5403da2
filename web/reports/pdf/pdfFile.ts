// Writes finished pages as one PDF 1.4 file: the three standard fonts, one
// content stream and one page object per page, the page tree, the catalogue,
// the cross-reference table and the trailer, with "%%EOF" as the last bytes.

export const PAGE_WIDTH = 595;
export const PAGE_HEIGHT = 842;

const FONTS = ['Helvetica', 'Helvetica-Bold', 'Courier'] as const;

/** Byte length of text that is ASCII apart from rare exceptions. */
function byteLength(text: string): number {
  // eslint-disable-next-line no-control-regex
  return /^[\x00-\x7f]*$/.test(text) ? text.length : new TextEncoder().encode(text).length;
}

/** `contents` holds each page's content stream. */
export function writePdf(contents: readonly string[]): Uint8Array {
  const pageCount = contents.length;
  const firstContent = FONTS.length + 1;
  const firstPage = firstContent + pageCount;
  const pagesObject = firstPage + pageCount;
  const catalogue = pagesObject + 1;

  const bodies: string[] = [];
  FONTS.forEach((font) => bodies.push(`<< /Type /Font /Subtype /Type1 /BaseFont /${font} >>`));
  for (const content of contents) {
    bodies.push(`<< /Length ${byteLength(content)} >>\nstream\n${content}\nendstream`);
  }
  const fontResources = FONTS.map((_, index) => `/F${index + 1} ${index + 1} 0 R`).join(' ');
  for (let index = 0; index < pageCount; index += 1) {
    bodies.push(
      `<< /Type /Page /Parent ${pagesObject} 0 R /MediaBox [0 0 ${PAGE_WIDTH} ${PAGE_HEIGHT}] ` +
        `/Resources << /Font << ${fontResources} >> >> /Contents ${firstContent + index} 0 R >>`,
    );
  }
  const kids = contents.map((_, index) => `${firstPage + index} 0 R`).join(' ');
  bodies.push(`<< /Type /Pages /Count ${pageCount} /Kids [${kids}] >>`);
  bodies.push(`<< /Type /Catalog /Pages ${pagesObject} 0 R >>`);

  const chunks: string[] = ['%PDF-1.4\n'];
  let offset = chunks[0].length;
  const offsets: number[] = [];
  bodies.forEach((body, index) => {
    const object = `${index + 1} 0 obj\n${body}\nendobj\n`;
    offsets.push(offset);
    chunks.push(object);
    offset += byteLength(object);
  });
  const size = bodies.length + 1;
  const xref = ['xref', `0 ${size}`, '0000000000 65535 f '];
  for (const at of offsets) xref.push(`${String(at).padStart(10, '0')} 00000 n `);
  chunks.push(`${xref.join('\n')}\n`);
  chunks.push(`trailer\n<< /Size ${size} /Root ${catalogue} 0 R >>\nstartxref\n${offset}\n%%EOF`);
  return new TextEncoder().encode(chunks.join(''));
}
