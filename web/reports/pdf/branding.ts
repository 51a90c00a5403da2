// Stamps the organisation's branding on a finished report PDF: an accent
// band at the top of every page and, in a white box over the product name,
// the organisation's logo or its name.

import { PDFDocument, StandardFonts, rgb, type PDFImage } from 'pdf-lib';
import { pdfSafeText } from './textSafety';

export interface ReportBranding {
  organisationName: string;
  /** A data URL (JPEG or PNG), or null. */
  logoDataUrl: string | null;
  /** "#rrggbb". */
  accentColour: string;
}

const PRIMARY_GREEN = rgb(0.02, 0.48, 0.22);
const NAME_WIDTH = 252;
const NAME_MAX_LENGTH = 80;

function accentOf(text: string) {
  const match = /^#([0-9a-f]{2})([0-9a-f]{2})([0-9a-f]{2})$/i.exec(text.trim());
  if (!match) return PRIMARY_GREEN;
  return rgb(parseInt(match[1], 16) / 255, parseInt(match[2], 16) / 255, parseInt(match[3], 16) / 255);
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

export async function brandReportPdf(pdf: Uint8Array, branding: ReportBranding): Promise<Uint8Array> {
  const document = await PDFDocument.load(pdf, { updateMetadata: false });
  const accent = accentOf(branding.accentColour);
  const logo = await embedLogo(document, branding.logoDataUrl);
  const font = logo ? null : await document.embedFont(StandardFonts.HelveticaBold);
  const name = pdfSafeText(Array.from(branding.organisationName.trim()).slice(0, NAME_MAX_LENGTH).join('')) || 'TAVRELIN';
  const nameSize = font ? organisationNameSize(font.widthOfTextAtSize(name, 14)) : 14;

  for (const page of document.getPages()) {
    const { width, height } = page.getSize();
    page.drawRectangle({ x: 0, y: height - 10, width, height: 10, color: accent });
    page.drawRectangle({ x: 39, y: height - 58, width: 270, height: 37, color: rgb(1, 1, 1) });
    if (logo) {
      const scale = Math.min(26 / logo.height, 190 / logo.width);
      const drawnHeight = logo.height * scale;
      page.drawImage(logo, {
        x: 42,
        y: height - 58 + (37 - drawnHeight) / 2,
        width: logo.width * scale,
        height: drawnHeight,
      });
    } else if (font) {
      page.drawText(name, { x: 42, y: height - 44, size: nameSize, font, color: accent });
    }
  }
  return endAtEof(await document.save({ useObjectStreams: false }));
}
