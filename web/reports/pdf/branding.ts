// Stamps the organisation's branding on a finished report PDF: an accent
// band at the top of every page and, in a white box over the product name,
// the organisation's logo or its name.

import { PDFArray, PDFDict, PDFDocument, PDFName, PDFRef, ParseSpeeds, StandardFonts, type PDFFont, type PDFImage, type PDFPage } from 'pdf-lib';
import { pdfSafeText } from './textSafety';

export interface ReportBranding {
  organisationName: string;
  /** A data URL (JPEG or PNG), or null. */
  logoDataUrl: string | null;
  /** "#rrggbb". */
  accentColour: string;
}

type Colour = readonly [number, number, number];

const PRIMARY_GREEN: Colour = [0.02, 0.48, 0.22];
const FONT_NAME = PDFName.of('TavrelinBrandFont');
const LOGO_NAME = PDFName.of('TavrelinBrandLogo');
const NAME_WIDTH = 252;
const NAME_MAX_LENGTH = 80;

function accentOf(text: string): Colour {
  const match = /^#([0-9a-f]{2})([0-9a-f]{2})([0-9a-f]{2})$/i.exec(text.trim());
  if (!match) return PRIMARY_GREEN;
  return [parseInt(match[1], 16) / 255, parseInt(match[2], 16) / 255, parseInt(match[3], 16) / 255];
}

const n = (value: number) => String(Math.round(value * 1000) / 1000);
const colour = (c: Colour) => `${n(c[0])} ${n(c[1])} ${n(c[2])}`;

interface Mark {
  accent: Colour;
  logo: PDFImage | null;
  font: PDFFont | null;
  name: string;
  nameSize: number;
}

/** The drawing commands of the branding for a page of the given size. */
function brandingCommands(mark: Mark, width: number, height: number): string {
  const commands = [
    'q',
    `${colour(mark.accent)} rg`,
    `0 ${n(height - 10)} ${n(width)} 10 re f`,
    '1 1 1 rg',
    `39 ${n(height - 58)} 270 37 re f`,
  ];
  if (mark.logo) {
    const scale = Math.min(26 / mark.logo.height, 190 / mark.logo.width);
    const drawnWidth = mark.logo.width * scale;
    const drawnHeight = mark.logo.height * scale;
    const y = height - 58 + (37 - drawnHeight) / 2;
    commands.push(`q ${n(drawnWidth)} 0 0 ${n(drawnHeight)} 42 ${n(y)} cm ${LOGO_NAME.toString()} Do Q`);
  } else if (mark.font) {
    const text = mark.font.encodeText(mark.name).toString();
    commands.push(
      `BT ${FONT_NAME.toString()} ${n(mark.nameSize)} Tf ${colour(mark.accent)} rg 42 ${n(height - 44)} Td ${text} Tj ET`,
    );
  }
  commands.push('Q');
  return commands.join('\n');
}

function dataUrlBytes(dataUrl: string): { png: boolean; bytes: Uint8Array } | null {
  const match = /^data:image\/([a-z+.-]+);base64,(.*)$/is.exec(dataUrl);
  if (!match) return null;
  try {
    const binary = atob(match[2].replace(/\s+/g, ''));
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; i += 1) bytes[i] = binary.charCodeAt(i);
    return { png: match[1].toLowerCase() === 'png', bytes };
  } catch {
    return null;
  }
}

async function embedLogo(document: PDFDocument, dataUrl: string | null): Promise<PDFImage | null> {
  if (!dataUrl) return null;
  const decoded = dataUrlBytes(dataUrl);
  if (!decoded) return null;
  try {
    const image = decoded.png ? await document.embedPng(decoded.bytes) : await document.embedJpg(decoded.bytes);
    return image.width > 0 && image.height > 0 ? image : null;
  } catch {
    // A logo that cannot be read is left out; the organisation name is drawn instead.
    return null;
  }
}

/** The name's size in points: it fits 252 points, between 8 and 14. */
export function organisationNameSize(widthAt14: number): number {
  if (widthAt14 <= 0) return 14;
  return Math.max(8, Math.min(14, (NAME_WIDTH / widthAt14) * 14));
}

/** Bytes that end exactly with "%%EOF". */
function endAtEof(bytes: Uint8Array): Uint8Array {
  let end = bytes.length;
  while (end > 0 && (bytes[end - 1] === 0x0a || bytes[end - 1] === 0x0d || bytes[end - 1] === 0x20)) end -= 1;
  return end === bytes.length ? bytes : bytes.subarray(0, end);
}

/**
 * Adds the branding to a page whose resources are its own dictionary and
 * whose contents are one stream or a list, as the report pages are: the
 * page's own drawing is kept inside q … Q and the branding follows, as
 * pdf-lib would do, but without filling every page with empty resource
 * dictionaries first. Answers false, changing nothing, for any other page.
 */
function stampDirectly(document: PDFDocument, page: PDFPage, stream: PDFRef, resource: readonly ['XObject' | 'Font', PDFName, PDFRef] | null): boolean {
  const node = page.node;
  const resources = node.get(PDFName.of('Resources'));
  const contents = node.get(PDFName.of('Contents'));
  if (!(resources instanceof PDFDict) || !(contents instanceof PDFRef || contents instanceof PDFArray)) return false;
  if (resource) {
    const kind = PDFName.of(resource[0]);
    const existing = resources.get(kind);
    if (existing !== undefined && !(existing instanceof PDFDict)) return false;
    const dictionary = existing ?? document.context.obj({});
    dictionary.set(resource[1], resource[2]);
    resources.set(kind, dictionary);
  }
  const push = document.context.getPushGraphicsStateContentStream();
  const pop = document.context.getPopGraphicsStateContentStream();
  const list = contents instanceof PDFArray ? contents : document.context.obj([contents]);
  list.insert(0, push);
  list.push(pop);
  list.push(stream);
  node.set(PDFName.of('Contents'), list);
  return true;
}

/**
 * One shared branding stream per page size is added to every page's
 * contents, which keeps stamping a report of a thousand pages quick.
 */
export async function brandReportPdf(pdf: Uint8Array, branding: ReportBranding): Promise<Uint8Array> {
  const document = await PDFDocument.load(pdf, { updateMetadata: false, parseSpeed: ParseSpeeds.Fastest });
  const logo = await embedLogo(document, branding.logoDataUrl);
  const font = logo ? null : await document.embedFont(StandardFonts.HelveticaBold);
  const name = pdfSafeText(Array.from(branding.organisationName.trim()).slice(0, NAME_MAX_LENGTH).join('')) || 'TAVRELIN';
  const mark: Mark = {
    accent: accentOf(branding.accentColour),
    logo,
    font,
    name,
    nameSize: font ? organisationNameSize(font.widthOfTextAtSize(name, 14)) : 14,
  };

  const streams = new Map<string, PDFRef>();
  for (const page of document.getPages()) {
    const { width, height } = page.getSize();
    const key = `${width}x${height}`;
    let stream = streams.get(key);
    if (!stream) {
      stream = document.context.register(document.context.stream(brandingCommands(mark, width, height)));
      streams.set(key, stream);
    }
    if (!stampDirectly(document, page, stream, logo ? ['XObject', LOGO_NAME, logo.ref] : font ? ['Font', FONT_NAME, font.ref] : null)) {
      if (logo) page.node.setXObject(LOGO_NAME, logo.ref);
      if (font) page.node.setFontDictionary(FONT_NAME, font.ref);
      page.node.addContentStream(stream);
    }
  }
  // The report has no form fields: without the default appearance pass, saving
  // adds no empty form to the catalogue.
  return endAtEof(await document.save({ useObjectStreams: false, objectsPerTick: Number.POSITIVE_INFINITY, updateFieldAppearances: false }));
}
