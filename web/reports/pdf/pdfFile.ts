// Writes finished pages as one PDF 1.4 file: the three standard fonts, one
// content stream and one page object per page, the page tree, the catalogue,
// the cross-reference table and the trailer, with "%%EOF" as the last bytes.

export const PAGE_WIDTH = 595;
export const PAGE_HEIGHT = 842;

const FONTS = ['Helvetica', 'Helvetica-Bold', 'Courier'] as const;

interface ContentStream {
  /** Extra dictionary entries after /Length, e.g. " /Filter /FlateDecode". */
  filter: string;
  data: Uint8Array;
}

function assemblePdf(streams: readonly ContentStream[]): Uint8Array {
  const encoder = new TextEncoder();
  const pageCount = streams.length;
  const firstContent = FONTS.length + 1;
  const firstPage = firstContent + pageCount;
  const pagesObject = firstPage + pageCount;
  const catalogue = pagesObject + 1;

  const chunks: Uint8Array[] = [];
  let offset = 0;
  const offsets: number[] = [];
  const push = (chunk: Uint8Array) => {
    chunks.push(chunk);
    offset += chunk.length;
  };
  const object = (body: string) => {
    offsets.push(offset);
    push(encoder.encode(`${offsets.length} 0 obj\n${body}\nendobj\n`));
  };

  push(encoder.encode('%PDF-1.4\n'));
  FONTS.forEach((font) => object(`<< /Type /Font /Subtype /Type1 /BaseFont /${font} >>`));
  for (const stream of streams) {
    offsets.push(offset);
    push(encoder.encode(`${offsets.length} 0 obj\n<< /Length ${stream.data.length}${stream.filter} >>\nstream\n`));
    push(stream.data);
    push(encoder.encode('\nendstream\nendobj\n'));
  }
  const fontResources = FONTS.map((_, index) => `/F${index + 1} ${index + 1} 0 R`).join(' ');
  for (let index = 0; index < pageCount; index += 1) {
    object(
      `<< /Type /Page /Parent ${pagesObject} 0 R /MediaBox [0 0 ${PAGE_WIDTH} ${PAGE_HEIGHT}] ` +
        `/Resources << /Font << ${fontResources} >> >> /Contents ${firstContent + index} 0 R >>`,
    );
  }
  const kids = streams.map((_, index) => `${firstPage + index} 0 R`).join(' ');
  object(`<< /Type /Pages /Count ${pageCount} /Kids [${kids}] >>`);
  object(`<< /Type /Catalog /Pages ${pagesObject} 0 R >>`);

  const size = offsets.length + 1;
  const xref = ['xref', `0 ${size}`, '0000000000 65535 f '];
  for (const at of offsets) xref.push(`${String(at).padStart(10, '0')} 00000 n `);
  const xrefOffset = offset;
  push(encoder.encode(`${xref.join('\n')}\ntrailer\n<< /Size ${size} /Root ${catalogue} 0 R >>\nstartxref\n${xrefOffset}\n%%EOF`));

  const file = new Uint8Array(offset);
  let at = 0;
  for (const chunk of chunks) {
    file.set(chunk, at);
    at += chunk.length;
  }
  return file;
}

/** `contents` holds each page's content stream (its commands joined by line breaks). */
export function writePdf(contents: readonly string[]): Uint8Array {
  const encoder = new TextEncoder();
  return assemblePdf(contents.map((content) => ({ filter: '', data: encoder.encode(content) })));
}

async function deflate(data: Uint8Array): Promise<Uint8Array> {
  const stream = new Blob([data as BlobPart]).stream().pipeThrough(new CompressionStream('deflate'));
  return new Uint8Array(await new Response(stream).arrayBuffer());
}

/**
 * The same file with each content stream compressed, for periods whose plain
 * file would be larger than the host accepts.
 */
export async function writeCompressedPdf(contents: readonly string[]): Promise<Uint8Array> {
  const encoder = new TextEncoder();
  const streams = await Promise.all(
    contents.map(async (content) => ({ filter: ' /Filter /FlateDecode', data: await deflate(encoder.encode(content)) })),
  );
  return assemblePdf(streams);
}
