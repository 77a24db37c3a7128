// The page's icons as the site serves them: every icon the manifest and the page name is there,
// is a PNG of the size it is said to be, and is the approved picture pixel for pixel (the
// generator draws the same bytes every time; tests/web/references/icons holds the approved
// ones, updated with --update-references when the icons are redrawn on purpose).
import fs from 'node:fs';
import path from 'node:path';
import { check } from './lib.mjs';

const HERE = path.dirname(new URL(import.meta.url).pathname);
const REFERENCES = path.join(HERE, 'references', 'icons');

// The width and height in a PNG's header, or null for a file that is no PNG.
function pngSize(bytes) {
  const signature = '89504e470d0a1a0a';
  if (bytes.length < 24 || bytes.subarray(0, 8).toString('hex') !== signature) return null;
  if (bytes.subarray(12, 16).toString('latin1') !== 'IHDR') return null;
  return { width: bytes.readUInt32BE(16), height: bytes.readUInt32BE(20) };
}

async function iconsAsApproved(t) {
  const manifest = JSON.parse(fs.readFileSync(path.join(t.site, 'manifest.webmanifest'), 'utf8'));
  const page = fs.readFileSync(path.join(t.site, 'index.html'), 'utf8');
  // Sizes said by the manifest, and by the page's links; the page's pictures only name a file.
  const said = manifest.icons.map((i) => ({ src: i.src, sizes: i.sizes, from: 'the manifest' }));
  for (const m of page.matchAll(/<link[^>]*rel="[^"]*icon[^"]*"[^>]*>/g)) {
    const href = /href="([^"]+)"/.exec(m[0]);
    const sizes = /sizes="([^"]+)"/.exec(m[0]);
    if (href) said.push({ src: href[1], sizes: sizes ? sizes[1] : null, from: 'a link of the page' });
  }
  for (const m of page.matchAll(/<img[^>]*src="(icons\/[^"]+)"/g)) said.push({ src: m[1], sizes: null, from: 'a picture of the page' });
  check(said.length >= 3, `only ${said.length} icons named`);
  const served = fs.readdirSync(path.join(t.site, 'icons')).sort();
  const approved = fs.readdirSync(REFERENCES).sort();
  check(JSON.stringify(served) === JSON.stringify(approved),
    `the site's icons ${served.join(', ')} are not the approved ${approved.join(', ')}`);
  for (const icon of said) {
    const file = path.join(t.site, icon.src);
    check(fs.existsSync(file), `${icon.from} names ${icon.src}, which the site lacks`);
    const size = pngSize(fs.readFileSync(file));
    check(size, `${icon.src} is no PNG`);
    if (icon.sizes) {
      check(icon.sizes === `${size.width}x${size.height}`,
        `${icon.from} says ${icon.src} is ${icon.sizes}; it is ${size.width}x${size.height}`);
    }
  }
  for (const name of served) {
    const bytes = fs.readFileSync(path.join(t.site, 'icons', name));
    const reference = path.join(REFERENCES, name);
    if (t.updateReferences) fs.writeFileSync(reference, bytes);
    check(Buffer.compare(bytes, fs.readFileSync(reference)) === 0,
      `icons/${name} is not the approved picture (tests/web/references/icons/${name})`);
  }
  t.note(`${served.length} icons, ${said.length} mentions`);
}

export async function tests() {
  // The files are the same whichever engine loads them: looked at once.
  return [{ name: 'icons the manifest and the page name are there, sized as said, as approved', engines: ['chromium'], run: iconsAsApproved }];
}
