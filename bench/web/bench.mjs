// The browser build's figures: `node bench/web/bench.mjs [--site DIR] [--native BIN] [--runs N]`.
// First frame in headless Chromium over loopback (cold and with the service worker warm), the
// download sizes, and the cost of a frame at the treatment scene's busiest moment in the page and
// natively.
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import {
  DEFAULT_NATIVE, DEFAULT_SITE, centre, dumpsOf, findNode, launchBrowser, openTestMode, runNative, sleep, waitRunning,
} from '../../tests/web/lib.mjs';
import { SiteServer } from '../../tests/web/server.mjs';

const options = { site: DEFAULT_SITE, native: DEFAULT_NATIVE, runs: 5 };
for (let i = 2; i < process.argv.length; ++i) {
  const arg = process.argv[i];
  if (arg === '--site') options.site = path.resolve(process.argv[++i]);
  else if (arg === '--native') options.native = path.resolve(process.argv[++i]);
  else if (arg === '--runs') options.runs = Math.max(1, Number(process.argv[++i]));
  else {
    console.error('usage: node bench/web/bench.mjs [--site DIR] [--native BIN] [--runs N]');
    process.exit(2);
  }
}

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
const mean = (xs) => xs.reduce((a, b) => a + b, 0) / xs.length;
const quantile = (xs, q) => [...xs].sort((a, b) => a - b)[Math.min(xs.length - 1, Math.floor(q * xs.length))];
const ms = (x) => (Math.abs(x) < 1 ? `${(x * 1000).toFixed(0)} µs` : `${x.toFixed(x < 10 ? 2 : 0)} ms`);
const kb = (n) => `${(n / 1024).toFixed(0)} KiB`;

function table(title, rows) {
  const widths = rows[0].map((_, i) => Math.max(...rows.map((r) => String(r[i] ?? '').length)));
  console.log(`\n${title}`);
  for (const row of rows) console.log('  ' + row.map((c, i) => String(c ?? '').padEnd(widths[i])).join('  ').trimEnd());
}

// ---------- first frame ----------

async function firstFrame(page) {
  await waitRunning(page, 60000);
  return page.evaluate(() => booboo.firstFrameMs);   // performance.now() counts from navigation start
}

async function coldStarts(browser, url) {
  const times = [];
  for (let i = 0; i < options.runs; ++i) {
    const context = await browser.newContext();
    const page = await context.newPage();
    await page.goto(url);
    times.push(await firstFrame(page));
    await context.close();
  }
  return times;
}

async function warmStarts(browser, url) {
  const context = await browser.newContext();
  const page = await context.newPage();
  await page.goto(url);
  await firstFrame(page);
  await page.waitForFunction(async () => {
    if (!navigator.serviceWorker.controller) return false;
    const names = await caches.keys();
    return names.some((n) => n.startsWith('booboo-'));
  }, null, { timeout: 30000, polling: 200 });
  const times = [];
  for (let i = 0; i < options.runs; ++i) {
    await page.reload();
    times.push(await firstFrame(page));
  }
  await context.close();
  return times;
}

// ---------- sizes ----------

function sizes(site) {
  const files = [];
  const walk = (dir) => {
    for (const entry of fs.readdirSync(dir, { withFileTypes: true })) {
      const full = path.join(dir, entry.name);
      if (entry.isDirectory()) walk(full);
      else files.push(full);
    }
  };
  walk(site);
  const of = (full) => {
    const data = fs.readFileSync(full);
    return { raw: data.length, gzip: zlib.gzipSync(data, { level: 9 }).length };
  };
  const one = (name) => of(path.join(site, name));
  const sum = (list) => list.reduce((a, b) => ({ raw: a.raw + b.raw, gzip: a.gzip + b.gzip }), { raw: 0, gzip: 0 });
  return {
    wasm: one('booboo.wasm'),
    js: one('booboo.js'),
    data: one('booboo.data'),
    all: sum(files.map(of)),
    count: files.length,
  };
}

// ---------- the busiest moment ----------

// The washing phase with the shower head carried across the finger: the stream, the drops and
// the dirt all at work.
const WINDOW = { width: 612, height: 1020 };   // the canvas of a 768x1024 viewport
const TO_WASHING = 'wait 4.2\ntap @playButton\nwait 3.2\ntap @legs[1]\nwait 2.2\n';
const CARRY_SECONDS = 6;      // live, real time
const STEP_SECONDS = 60;      // on the virtual clock, long enough to outweigh start-up noise

function carryScript(target, seconds) {
  return `${TO_WASHING}drag @shower ${target.map(Math.round).join(',')} ${seconds}\n`;
}

// Every requestAnimationFrame callback's own duration, recorded by the page.
function recordFrames() {
  const raf = window.requestAnimationFrame.bind(window);
  window.__frameMs = [];
  window.__recording = false;
  window.requestAnimationFrame = (callback) => raf((time) => {
    const start = performance.now();
    try {
      callback(time);
    } finally {
      if (window.__recording) window.__frameMs.push(performance.now() - start);
    }
  });
}

async function busyLive(browser, url, target, showerBox) {
  const context = await browser.newContext({ viewport: { width: 768, height: 1024 } });
  const page = await context.newPage();
  await page.addInitScript(recordFrames);
  const lines = [];
  page.on('console', (m) => lines.push({ text: m.text(), at: Date.now() }));
  const waitLine = async (text, since) => {
    for (const deadline = Date.now() + 20000; Date.now() < deadline; await sleep(20)) {
      const hit = lines.slice(since).find((l) => l.text.includes(text));
      if (hit) return hit;
    }
    throw new Error(`no ${text}`);
  };
  const toPage = (p) => page.evaluate(([x, y]) => {
    const c = document.getElementById('canvas');
    const r = c.getBoundingClientRect();
    return { x: r.left + (x * r.width) / c.width, y: r.top + (y * r.height) / c.height };
  }, p);
  const tap = async (p) => {
    const q = await toPage(p);
    await page.mouse.click(q.x, q.y, { delay: 60 });
  };
  // with ?debug the page shows the game's lines in the console, where this reads them
  await page.goto(`${url}?debug`);
  await waitRunning(page);
  const places = await dumpBoxes(browser, url, 'wait 4.2\ndump\n');
  const levelPlaces = await dumpBoxes(browser, url, 'wait 4.2\ntap @playButton\nwait 3.2\ndump\n');
  const main = await waitLine('scene: MainScreen', 0);
  await sleep(Math.max(0, main.at + 2300 - Date.now()));
  let mark = lines.length;
  await tap(places('playButton'));
  const level = await waitLine('scene: LevelScreen', mark);
  await sleep(Math.max(0, level.at + 2300 - Date.now()));
  mark = lines.length;
  await tap(levelPlaces('legs[1]'));
  const treatment = await waitLine('scene: PlayArea', mark);
  await sleep(Math.max(0, treatment.at + 2000 - Date.now()));
  const from = await toPage(centre(showerBox));
  const to = await toPage(target);
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  await page.evaluate(() => { window.__recording = true; });
  const steps = CARRY_SECONDS * 60;
  for (let i = 1; i <= steps; ++i) {
    await page.mouse.move(from.x + ((to.x - from.x) * i) / steps, from.y + ((to.y - from.y) * i) / steps);
    await sleep(1000 / 60);
  }
  const frames = await page.evaluate(() => { window.__recording = false; return window.__frameMs; });
  const carried = await page.evaluate(() => {
    const a = Module.booAudio;
    const shower = a.sounds['shower.mp3'];
    return !!shower && Object.values(a.playing).some((src) => src.loop && src.buffer === shower.buffer);
  });
  await page.mouse.up();
  if (!carried) throw new Error('the shower head was not carried: the frames measured are not the busy ones');
  await context.close();
  return frames;
}

// The centres of a script's last dump's nodes, in window pixels of WINDOW.
async function dumpBoxes(browser, url, script) {
  const dump = await lastDump(browser, url, script);
  return (name) => centre(findNode(dump.root, name).screen);
}

async function lastDump(browser, url, script) {
  const context = await browser.newContext();
  const { output } = await openTestMode(context, url, script, ['--window', `${WINDOW.width}x${WINDOW.height}`]);
  await context.close();
  return dumpsOf(output).at(-1);
}

// Milliseconds one frame of the carry costs on the virtual clock (stepping; the headless runner
// draws only for screenshots): the script with the carry less the script without it, over the
// carry's frames, each the fastest of five so that start-up noise drops out.
async function stepCost(run, target) {
  const frames = STEP_SECONDS * 60;
  const withCarry = [];
  const without = [];
  for (let i = 0; i < 5; ++i) {
    without.push(await run(`${TO_WASHING}frames 1\n`));
    withCarry.push(await run(carryScript(target, STEP_SECONDS)));
  }
  return (Math.min(...withCarry) - Math.min(...without)) / frames;
}

async function nativeRunMs(script) {
  const start = process.hrtime.bigint();
  const r = await runNative(options.native, ['--window', `${WINDOW.width}x${WINDOW.height}`], script);
  if (r.status !== 0) throw new Error(`native run failed: ${r.stderr}`);
  return Number(process.hrtime.bigint() - start) / 1e6;
}

async function main() {
  const server = new SiteServer(options.site);
  await server.start();
  const browser = await launchBrowser();
  try {
    const cold = await coldStarts(browser, server.url);
    const warm = await warmStarts(browser, server.url);
    table('First frame (navigation start to the first drawn frame, headless Chromium, loopback)', [
      ['', 'median', 'runs'],
      ['cold cache, fresh context', ms(median(cold)), cold.map((x) => x.toFixed(0)).join(' ')],
      ['service worker warm', ms(median(warm)), warm.map((x) => x.toFixed(0)).join(' ')],
    ]);

    const s = sizes(options.site);
    table('Download sizes (gzip -9)', [
      ['', 'raw', 'gzip'],
      ['booboo.wasm', kb(s.wasm.raw), kb(s.wasm.gzip)],
      ['booboo.js', kb(s.js.raw), kb(s.js.gzip)],
      ['.wasm + .js', kb(s.wasm.raw + s.js.raw), kb(s.wasm.gzip + s.js.gzip)],
      ['booboo.data', kb(s.data.raw), kb(s.data.gzip)],
      [`everything (${s.count} files)`, kb(s.all.raw), kb(s.all.gzip)],
    ]);

    const washing = await lastDump(browser, server.url, `${TO_WASHING}dump\n`);
    const finger = findNode(washing.root, 'finger').screen;
    const target = [finger[0] + finger[2] * 0.3, finger[1] + finger[3] * 0.35];
    const shower = findNode(washing.root, 'shower').screen;
    const live = await busyLive(browser, server.url, target, shower);
    const nativeStep = await stepCost(nativeRunMs, target);
    const pageStep = await stepCost((script) => pageScriptMs(browser, server.url, script), target);
    // the page's clock is coarsened to 0.1 ms, so the mean over many frames says more than the median
    table(`A frame of the washing phase with the shower carried across the finger (${WINDOW.width}x${WINDOW.height})`, [
      ['', 'median', 'mean', 'p95', 'frames'],
      ['page, live: JS + wasm per rAF callback (step + draw)', ms(median(live)), ms(mean(live)), ms(quantile(live, 0.95)), String(live.length)],
      ['page, test mode: step only', '', ms(pageStep), '', String(STEP_SECONDS * 60)],
      ['native headless: step only', '', ms(nativeStep), '', String(STEP_SECONDS * 60)],
    ]);
  } finally {
    await browser.close();
    await server.stop();
  }
}

// Milliseconds the page's test mode spends in the game's main(), which runs the whole script:
// from the runtime being ready to the script's end.
async function pageScriptMs(browser, url, script) {
  const context = await browser.newContext();
  const page = await context.newPage();
  await page.addInitScript(([s, args]) => {
    window.BOOBOO_TEST = { script: s, args };
    const trap = (name, wrap) => Object.defineProperty(window, name, {
      configurable: true,
      set(value) {
        wrap(value);
        Object.defineProperty(window, name, { configurable: true, writable: true, value });
      },
    });
    trap('Module', (m) => {
      m.onRuntimeInitialized = () => { window.__mainStart = performance.now(); };
    });
    trap('booboo', (b) => {
      const finished = b.scriptFinished;
      b.scriptFinished = function (...a) {
        if (window.__scriptEnd === undefined) window.__scriptEnd = performance.now();
        return finished.apply(this, a);
      };
    });
  }, [script, ['--window', `${WINDOW.width}x${WINDOW.height}`]]);
  await page.goto(url);
  await page.waitForFunction(() => window.booboo && window.booboo.done, null, { timeout: 120000 });
  const [start, end] = await page.evaluate(() => [window.__mainStart, window.__scriptEnd]);
  await context.close();
  if (!(end > start)) throw new Error('the page did not report the script\'s start and end');
  return end - start;
}

main().catch((e) => {
  console.error(e.stack || String(e));
  process.exit(1);
});
