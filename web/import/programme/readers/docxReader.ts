// Word documents: the raw text and the extractor's own messages.

import mammoth from 'mammoth';

export interface DocxText {
  text: string;
  messages: string[];
}

export async function readDocxText(data: ArrayBuffer): Promise<DocxText> {
  // The browser build reads `arrayBuffer`, the Node build `buffer`; both accept the same bytes.
  const input = { arrayBuffer: data, buffer: data } as unknown as Parameters<typeof mammoth.extractRawText>[0];
  const result = await mammoth.extractRawText(input);
  return { text: result.value, messages: result.messages.map((m) => String(m.message)) };
}
