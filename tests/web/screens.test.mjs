// The canvas as the page shows it, on the virtual clock: the committed browser pictures
// (tests/web/references, one set for each engine, rewritten by --update-references), the game's
// own screenshot in the page's file system, and the native build's screenshot of the same
// moment all agree. Each engine blends and rounds in its own way, so each has its own pictures;
// against them an engine must be exact, and near the others.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { REFERENCES, SCRIPTS, check, decodePng, openTestMode, psnr, runNative } from './lib.mjs';

const MIN_PSNR_DB = 30;
// Against its own engine's picture: the same build draws the same pixels.
const OWN_REFERENCE_PSNR_DB = 50;
// A 3:5 window, so the page shows the canvas buffer one to one.
const VIEWPORT = { width: 768, height: 1280 };
const ARGS = ['--window', `${VIEWPORT.width}x${VIEWPORT.height}`];
const IN_PAGE = '/tmp/shot.png';

const SHOTS = [
  { name: 'main-screen', script: () => 'wait 4.2\n' },
  { name: 'treatment-monsters', script: () => fs.readFileSync(path.join(SCRIPTS, 'treatment/to_monsters.script'), 'utf8') },
];

async function nativeShot(t, script) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'booboo-web-shot-'));
  try {
    const file = path.join(dir, 'shot.png');
    const run = await runNative(t.native, ARGS, `${script}screenshot ${file}\n`);
    check(run.status === 0 && fs.existsSync(file), `the native screenshot failed: ${run.stderr.trim()}`);
    return decodePng(fs.readFileSync(file));
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

async function shot(t, c) {
  const script = c.script();
  const context = await t.context({ viewport: VIEWPORT });
  const [{ page, status, errors }, native] = await Promise.all([
    openTestMode(context, t.server.url, `${script}screenshot ${IN_PAGE}\n`, ARGS),
    nativeShot(t, script),
  ]);
  check(status === 0, `the script ended with ${status}: ${errors.join(' | ')}`);
  // whether anything covers the canvas is the business of the test below
  await page.evaluate(() => {
    for (const id of ['loading', 'problem', 'play-again']) document.getElementById(id).hidden = true;
  });
  // the viewport is the canvas, one to one
  const png = await page.screenshot();
  const seen = decodePng(png);
  check(seen.width === VIEWPORT.width && seen.height === VIEWPORT.height, `the canvas shows at ${seen.width}x${seen.height}`);
  const own = decodePng(Buffer.from(await page.evaluate((f) => Array.from(Module.FS.readFile(f)), IN_PAGE)));

  const reference = path.join(REFERENCES, t.engine === 'chromium' ? `${c.name}.png` : `${c.name}-${t.engine}.png`);
  if (t.updateReferences) {
    fs.mkdirSync(REFERENCES, { recursive: true });
    fs.writeFileSync(reference, png);
    t.note('reference written');
  }
  check(fs.existsSync(reference), `no ${path.relative(process.cwd(), reference)}: run with --update-references`);
  const scores = {
    reference: psnr(seen, decodePng(fs.readFileSync(reference))),
    'game screenshot': psnr(seen, own),
    native: psnr(seen, native),
  };
  t.note(Object.entries(scores).map(([k, v]) => `${k} ${v === Infinity ? '∞' : v.toFixed(1)} dB`).join(', '));
  for (const [k, v] of Object.entries(scores)) {
    const least = k === 'reference' ? OWN_REFERENCE_PSNR_DB : MIN_PSNR_DB;
    check(v >= least, `the page's canvas and the ${k} differ: PSNR ${v.toFixed(1)} dB`);
  }
}

// Once the script has run, the canvas is what a page screenshot shows.
async function uncovered(t) {
  const context = await t.context({ viewport: VIEWPORT });
  const { page } = await openTestMode(context, t.server.url, 'wait 1\n', ARGS);
  const cover = await page.evaluate(() => {
    const canvas = document.getElementById('canvas');
    const box = canvas.getBoundingClientRect();
    const top = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
    return top === canvas ? null : `#${top.closest('[id]').id} (state ${booboo.state})`;
  });
  check(!cover, `after the script the canvas is under ${cover}`);
}

export async function tests() {
  return [
    ...SHOTS.map((c) => ({ name: `screen ${c.name} matches its reference and the native build`, parallel: true, run: (t) => shot(t, c) })),
    { name: 'screen test mode leaves the canvas uncovered after the script', parallel: true, run: uncovered },
  ];
}
