// What a family downloads, weighed as a server sends it (gzip -9), and what it may weigh: the
// browser test that holds the budget and the benchmark that prints it share these.
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';

// Bytes of gzip -9 (1 KB = 1000 bytes). The module is the game; the code is everything the page
// runs: the module, page.js and the service worker. The module's budget grew from 250 to 252 KB
// with the engine's folders reaching each other through interfaces, the frame's batching and the
// fades that keep every frame within its draw calls and pixels, and the nudge: 250.4 KB with the
// seldom-run code built for size (web/web.cmake).
export const BUDGET = { module: 252000, code: 277000 };

const MODULE = ['booboo.wasm', 'booboo.js'];
const isCode = (name) => name.endsWith('.js') || name.endsWith('.wasm');

function weigh(full) {
  const data = fs.readFileSync(full);
  return { raw: data.length, gzip: zlib.gzipSync(data, { level: 9 }).length };
}

function sum(list) {
  return list.reduce((a, b) => ({ raw: a.raw + b.raw, gzip: a.gzip + b.gzip }), { raw: 0, gzip: 0 });
}

// {files: {relative name: {raw, gzip}}, module, code, all} of a built site.
export function siteSizes(site) {
  const files = {};
  const walk = (dir) => {
    for (const entry of fs.readdirSync(dir, { withFileTypes: true })) {
      const full = path.join(dir, entry.name);
      if (entry.isDirectory()) walk(full);
      else files[path.relative(site, full)] = weigh(full);
    }
  };
  walk(site);
  const names = Object.keys(files);
  return {
    files,
    module: sum(MODULE.map((n) => files[n])),
    code: sum(names.filter(isCode).map((n) => files[n])),
    codeFiles: names.filter(isCode).sort(),
    all: sum(Object.values(files)),
  };
}

export const kB = (n) => `${(n / 1000).toFixed(1)} KB`;
