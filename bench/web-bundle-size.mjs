#!/usr/bin/env node
// Initial JavaScript of the built web UI: the entry script that index.html
// loads plus every module it imports statically (directly or through other
// static imports), and the app's start that the entry itself always loads
// once the first frame is drawn (a dynamic import in the entry, with its own
// static imports). Lazily loaded route bundles are not counted. Prints the
// raw and gzip sizes (level 9) and fails when the gzip total is above the
// budget.
//
//   node bench/web-bundle-size.mjs [dist-dir] [--budget-kb=200]

import { readFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { gzipSync } from 'node:zlib';

const args = process.argv.slice(2);
const distArg = args.find((a) => !a.startsWith('--'));
const budgetArg = args.find((a) => a.startsWith('--budget-kb='));
const dist = resolve(distArg ?? join(dirname(fileURLToPath(import.meta.url)), '..', 'web', 'dist'));
const budgetKb = budgetArg ? Number(budgetArg.split('=')[1]) : 200;

const html = readFileSync(join(dist, 'index.html'), 'utf8');
const attr = (tag, name) => new RegExp(`${name}\\s*=\\s*["']([^"']+)["']`).exec(tag)?.[1];

const roots = [];
for (const tag of html.match(/<script\b[^>]*>/g) ?? []) {
  if (/type\s*=\s*["']module["']/.test(tag) && attr(tag, 'src')) roots.push(attr(tag, 'src'));
}
for (const tag of html.match(/<link\b[^>]*>/g) ?? []) {
  if (/rel\s*=\s*["']modulepreload["']/.test(tag) && attr(tag, 'href')) roots.push(attr(tag, 'href'));
}
const styles = (html.match(/<link\b[^>]*>/g) ?? []).filter((t) => /rel\s*=\s*["']stylesheet["']/.test(t)).map((t) => attr(t, 'href'));

// Static imports only: `import x from "./a.js"`, `import"./a.js"`, `export * from "./a.js"`;
// never `import("./a.js")`.
const STATIC_IMPORT = /(?:\bimport|\bexport)\s*(?:[\w$*{}\s,]*?\bfrom\s*)?["']([^"']+\.js)["']/g;

// In an entry script only: the start it always loads after the first frame.
const ENTRY_DYNAMIC_IMPORT = /\bimport\(\s*["']([^"']+\.js)["']\s*\)/g;

const toFile = (url, from) => (url.startsWith('/') ? join(dist, url) : resolve(dirname(from), url));
const seen = new Map();
const entries = new Set(roots.map((url) => toFile(url, join(dist, 'index.html'))));
const queue = [...entries];
while (queue.length) {
  const file = queue.shift();
  if (seen.has(file)) continue;
  const code = readFileSync(file);
  seen.set(file, { raw: code.length, gzip: gzipSync(code, { level: 9 }).length });
  const text = code.toString('utf8');
  for (const match of text.matchAll(STATIC_IMPORT)) queue.push(toFile(match[1], file));
  if (entries.has(file)) for (const match of text.matchAll(ENTRY_DYNAMIC_IMPORT)) queue.push(toFile(match[1], file));
}

const kb = (n) => Math.round((n / 1024) * 10) / 10;
let raw = 0;
let gzip = 0;
for (const [file, size] of seen) {
  raw += size.raw;
  gzip += size.gzip;
  console.log(`${file.slice(dist.length + 1).padEnd(40)} ${String(kb(size.raw)).padStart(8)} KB  gzip ${String(kb(size.gzip)).padStart(7)} KB`);
}
let cssGzip = 0;
for (const href of styles) cssGzip += gzipSync(readFileSync(toFile(href, join(dist, 'index.html'))), { level: 9 }).length;

console.log(`initial JavaScript: ${seen.size} file(s), ${kb(raw)} KB raw, ${kb(gzip)} KB gzip (budget ${budgetKb} KB); initial CSS ${kb(cssGzip)} KB gzip`);
if (kb(gzip) > budgetKb) {
  console.error(`Initial JavaScript is over budget: ${kb(gzip)} KB > ${budgetKb} KB gzip.`);
  process.exit(1);
}
