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

  return joinBytes(chunks, offset);
}

/** The chunks one after another in one array of `length` bytes. */
function joinBytes(chunks: readonly Uint8Array[], length: number): Uint8Array {
  const joined = new Uint8Array(length);
  let at = 0;
  for (const chunk of chunks) {
    joined.set(chunk, at);
    at += chunk.length;
  }
  return joined;
}

/** Each page's content stream (its commands joined by line breaks) as bytes. */
export function encodeContents(contents: readonly string[]): Uint8Array[] {
  const encoder = new TextEncoder();
  return contents.map((content) => encoder.encode(content));
}

/** `contents` holds each page's content stream (its commands joined by line breaks). */
export function writePdf(contents: readonly string[]): Uint8Array {
  return writePlainPdf(encodeContents(contents));
}

/** The file from content streams already encoded. */
export function writePlainPdf(encoded: readonly Uint8Array[]): Uint8Array {
  return assemblePdf(encoded.map((data) => ({ filter: '', data })));
}

async function deflate(data: Uint8Array): Promise<Uint8Array> {
  // Written and read directly: going through a Blob costs a round trip to
  // the browser process per stream, which dominated long reports.
  const compression = new CompressionStream('deflate');
  const writer = compression.writable.getWriter();
  void writer.write(data as BufferSource);
  void writer.close();
  const reader = compression.readable.getReader();
  const parts: Uint8Array[] = [];
  let length = 0;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    parts.push(value);
    length += value.length;
  }
  return parts.length === 1 ? parts[0] : joinBytes(parts, length);
}

/**
 * The same file with each content stream compressed, for periods whose plain
 * file would be larger than the host accepts. The streams are compressed one
 * after another: a thousand compressions at once compete with each other and
 * take several times longer.
 */
export async function writeCompressedPdf(encoded: readonly Uint8Array[]): Promise<Uint8Array> {
  const streams: ContentStream[] = [];
  for (const data of encoded) streams.push({ filter: ' /Filter /FlateDecode', data: await deflate(data) });
  return assemblePdf(streams);
}
