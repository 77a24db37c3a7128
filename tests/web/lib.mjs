// Helpers the browser tests and the benchmark share: the engines, the page's test mode, the native
// headless runner, the game's event lines, design-to-page coordinates and PNG comparison.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { chromium } from 'playwright-core';
import { Failure, parseEvent, sleep } from './drivers/common.mjs';
import { findChromium, LAUNCH_ARGS } from './drivers/chromium.mjs';

export const REPO = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../..');
export const DEFAULT_SITE = path.join(REPO, 'build/web/site');
export const DEFAULT_NATIVE = path.join(REPO, 'build/release/booboo');
export const SCRIPTS = path.join(REPO, 'tests/scripts');
export const REFERENCES = path.join(REPO, 'tests/web/references');

export { sleep, Failure } from './drivers/common.mjs';
export { findChromium, LAUNCH_ARGS } from './drivers/chromium.mjs';

export const ENGINES = ['chromium', 'firefox', 'webkit'];

export function check(condition, message) {
  if (!condition) throw new Failure(typeof message === 'function' ? message() : message);
}

// Playwright's Chromium as it is, for the benchmark.
export function launchBrowser(extraArgs = []) {
  return chromium.launch({ executablePath: findChromium(), args: [...LAUNCH_ARGS, ...extraArgs] });
}

// An engine behind the common layer: {engine, newContext({viewport}), close()}. Firefox and
// WebKit want `env` to name a display (DISPLAY) and a sound server (PULSE_SERVER).
export async function launchEngine(engine, options = {}) {
  const driver = await import(`./drivers/${engine}.mjs`);
  return driver.launch(options);
}

// ---------- the game's output ----------

export { parseEvent };

export function splitLines(text) {
  const lines = text.split('\n');
  if (lines.at(-1) === '') lines.pop();
  return lines;
}

// "line N: native "…" / web "…"" for the first line where two outputs part; a long line (a dump)
// is shown around the first character that differs.
export function firstDifference(nativeLines, webLines) {
  const n = Math.max(nativeLines.length, webLines.length);
  for (let i = 0; i < n; ++i) {
    const a = nativeLines[i];
    const b = webLines[i];
    if (a === b) continue;
    let at = 0;
    while (a !== undefined && b !== undefined && a[at] === b[at]) ++at;
    const from = Math.max(0, at - 60);
    const cut = (s) => {
      if (s === undefined) return '(no line)';
      const part = s.slice(from, at + 60);
      return JSON.stringify((from > 0 ? '…' : '') + part + (at + 60 < s.length ? '…' : ''));
    };
    return `line ${i + 1}${from ? `, column ${at + 1}` : ''}: native ${cut(a)} / web ${cut(b)}`;
  }
  return null;
}

export function dumpsOf(lines) {
  return lines.filter((l) => l.startsWith('{')).map((l) => JSON.parse(l));
}

// The first node named `name`, depth first in draw order (as the game's tests find it).
export function findNode(node, name) {
  if (!node) return null;
  if (node.name === name) return node;
  for (const child of node.children || []) {
    const found = findNode(child, name);
    if (found) return found;
  }
  return null;
}

// ---------- the native headless runner ----------

export function runNative(binary, args, script, { timeoutMs = 120000 } = {}) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'booboo-web-native-'));
  const file = path.join(dir, 'run.script');
  fs.writeFileSync(file, script);
  return new Promise((resolve, reject) => {
    const child = spawn(binary, ['--headless', ...args, '--script', file], { cwd: REPO });
    const out = [];
    const err = [];
    child.stdout.on('data', (d) => out.push(d));
    child.stderr.on('data', (d) => err.push(d));
    const timer = setTimeout(() => child.kill('SIGKILL'), timeoutMs);
    child.on('error', (e) => {
      clearTimeout(timer);
      reject(e);
    });
    child.on('close', (code, signal) => {
      clearTimeout(timer);
      fs.rmSync(dir, { recursive: true, force: true });
      resolve({
        stdout: Buffer.concat(out).toString('utf8'),
        stderr: Buffer.concat(err).toString('utf8'),
        status: signal ? `signal ${signal}` : code,
      });
    });
  });
}

// ---------- the page ----------

// The address of the site's test mode playing `script` with `args`: the page reads them from
// its address, which every driver can give it (no init script needed).
export function testModeUrl(url, script, args = [], keep = false) {
  return `${url.split('#')[0]}#booboo-test=${encodeURIComponent(JSON.stringify({ script, args, keep }))}`;
}

// Opens the site in test mode: the game plays `script` on the virtual clock. Resolves when the
// script has finished; the page stays open for a look at its canvas or file system. With `keep`
// the game stays too, and booboo.context.more(lines) in the page plays more of it.
export async function openTestMode(context, url, script, args, { timeoutMs = 90000, keep = false } = {}) {
  const page = await context.newPage();
  await page.goto(testModeUrl(url, script, args, keep));
  try {
    await page.waitForFunction(() => window.booboo && window.booboo.done, null, { timeout: timeoutMs, polling: 50 });
  } catch (e) {
    const seen = await page.evaluate(() => ({
      state: window.booboo && window.booboo.state,
      last: window.booboo && window.booboo.output.slice(-3),
      errors: window.booboo && window.booboo.errors,
    })).catch(() => ({}));
    throw new Failure(`the script did not finish: ${JSON.stringify(seen)}`);
  }
  const result = await page.evaluate(() => ({
    output: window.booboo.output,
    errors: window.booboo.errors,
    status: window.booboo.status,
  }));
  return { page, ...result };
}

export async function runTestMode(context, url, script, args, options) {
  const { page, ...result } = await openTestMode(context, url, script, args, options);
  await page.close();
  return result;
}

// What the game does in a window of a given size under a script, learned once per window and
// script in the test mode: its event lines, and `box(name)`, the `screen` box of a node in the
// last dump.
const learned = new Map();
export async function learn(context, url, windowSize, script) {
  const key = `${windowSize.width}x${windowSize.height}\n${script}`;
  if (!learned.has(key)) {
    const run = await runTestMode(context, url, script, ['--window', `${windowSize.width}x${windowSize.height}`]);
    check(run.status === 0, `the script to learn from failed: ${run.errors.join(' | ')}`);
    learned.set(key, run);
  }
  const run = learned.get(key);
  const dump = dumpsOf(run.output).at(-1);
  return {
    output: run.output,
    box(name) {
      check(dump, 'the script to learn from made no dump');
      const node = findNode(dump.root, name);
      check(node, `no node ${name} in the dump`);
      return node.screen;
    },
  };
}

// A point in window pixels of the game (its canvas's drawing buffer) to CSS pixels of the page.
export async function pagePoint(page, [x, y]) {
  return page.evaluate(([px, py]) => {
    const canvas = document.getElementById('canvas');
    const box = canvas.getBoundingClientRect();
    return { x: box.left + (px * box.width) / canvas.width, y: box.top + (py * box.height) / canvas.height };
  }, [x, y]);
}

export function centre(box) {
  return [box[0] + box[2] / 2, box[1] + box[3] / 2];
}

// The page's view of being hidden, as a browser gives it when the tab goes to the background
// (run in the page: page.evaluate(setHidden, true)).
export function setHidden(hidden) {
  for (const [key, value] of [['hidden', hidden], ['visibilityState', hidden ? 'hidden' : 'visible']]) {
    Object.defineProperty(document, key, { configurable: true, get: () => value });
  }
  document.dispatchEvent(new Event('visibilitychange'));
}

export async function canvasPixels(page) {
  return page.evaluate(() => {
    const c = document.getElementById('canvas');
    return { width: c.width, height: c.height };
  });
}

// What a page reported from now on (page.js keeps it on window.booboo; the layer reads it back):
// entries {type, text, at, event} where type is 'log' for the game's lines, 'stderr', 'warning',
// 'error' or 'uncaught', and event the parsed event line. Waits on what comes next.
export class ConsoleLog {
  constructor(page) {
    this.record = page.record;
    this.record.wantOutput();
    this.base = this.record.entries.length;
  }

  get entries() {
    return this.record.entries.slice(this.base);
  }

  get events() {
    return this.entries.filter((e) => e.event).map((e) => ({ ...e.event, at: e.at }));
  }

  mark() {
    return this.record.entries.length - this.base;
  }

  // The first entry from `since` on whose text matches, waiting for it when it has not come yet.
  waitFor(pattern, { since = 0, timeoutMs = 15000 } = {}) {
    const matches = (e) => (typeof pattern === 'string' ? e.text.includes(pattern) : pattern.test(e.text));
    const found = this.entries.slice(since).find(matches);
    if (found) return Promise.resolve(found);
    return new Promise((resolve, reject) => {
      const listener = (e) => {
        if (!matches(e)) return;
        this.record.listeners.delete(listener);
        clearTimeout(timer);
        resolve(e);
      };
      const timer = setTimeout(() => {
        this.record.listeners.delete(listener);
        const last = this.entries.slice(-4).map((e) => e.text).join(' | ');
        reject(new Failure(`no line ${pattern} in ${timeoutMs} ms; last: ${last}`));
      }, timeoutMs);
      this.record.listeners.add(listener);
    });
  }

  has(pattern, since = 0) {
    return this.entries.slice(since).some((e) => (typeof pattern === 'string' ? e.text.includes(pattern) : pattern.test(e.text)));
  }

  // Resolves once the page has read out all it had printed until now: what did not come by
  // then did not happen before this moment.
  async settle() {
    await this.record.flush();
  }
}

// Opens the live game and waits until it draws.
export async function openLive(context, url, { timeoutMs = 30000 } = {}) {
  const page = await context.newPage();
  const log = new ConsoleLog(page);
  await page.goto(url);
  await waitRunning(page, timeoutMs);
  return { page, log };
}

export async function waitRunning(page, timeoutMs = 30000) {
  try {
    await page.waitForFunction(() => window.booboo && window.booboo.state === 'running', null, { timeout: timeoutMs, polling: 50 });
  } catch {
    const state = await page.evaluate(() => window.booboo && [window.booboo.state, document.getElementById('problem').dataset.problem]).catch(() => null);
    throw new Failure(`the game did not start: ${JSON.stringify(state)}`);
  }
}

// ---------- pictures ----------

// Decodes an 8-bit PNG (grey, grey+alpha, RGB, RGBA, palette; not interlaced) to RGBA.
export function decodePng(buffer) {
  check(buffer.readUInt32BE(0) === 0x89504e47, 'not a PNG');
  let pos = 8;
  let width = 0, height = 0, depth = 0, type = 0, interlace = 0;
  let palette = null, alphaTable = null;
  const idat = [];
  while (pos < buffer.length) {
    const length = buffer.readUInt32BE(pos);
    const kind = buffer.toString('latin1', pos + 4, pos + 8);
    const data = buffer.subarray(pos + 8, pos + 8 + length);
    if (kind === 'IHDR') {
      width = data.readUInt32BE(0);
      height = data.readUInt32BE(4);
      depth = data[8];
      type = data[9];
      interlace = data[12];
    } else if (kind === 'PLTE') palette = data;
    else if (kind === 'tRNS') alphaTable = data;
    else if (kind === 'IDAT') idat.push(data);
    else if (kind === 'IEND') break;
    pos += 12 + length;
  }
  check(depth === 8 && !interlace, `unsupported PNG: depth ${depth}, interlace ${interlace}`);
  const channels = { 0: 1, 2: 3, 3: 1, 4: 2, 6: 4 }[type];
  check(channels, `unsupported PNG colour type ${type}`);
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const stride = width * channels;
  const pixels = Buffer.alloc(width * height * channels);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    const out = y * stride;
    for (let x = 0; x < stride; ++x) {
      const a = x >= channels ? pixels[out + x - channels] : 0;
      const b = y > 0 ? pixels[out - stride + x] : 0;
      const c = x >= channels && y > 0 ? pixels[out - stride + x - channels] : 0;
      let v = line[x];
      if (filter === 1) v += a;
      else if (filter === 2) v += b;
      else if (filter === 3) v += (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      pixels[out + x] = v & 255;
    }
  }
  const rgba = Buffer.alloc(width * height * 4);
  for (let i = 0; i < width * height; ++i) {
    const s = i * channels;
    let r, g, b, al = 255;
    if (type === 0 || type === 4) {
      r = g = b = pixels[s];
      if (type === 4) al = pixels[s + 1];
    } else if (type === 3) {
      const k = pixels[s];
      r = palette[k * 3];
      g = palette[k * 3 + 1];
      b = palette[k * 3 + 2];
      if (alphaTable && k < alphaTable.length) al = alphaTable[k];
    } else {
      r = pixels[s];
      g = pixels[s + 1];
      b = pixels[s + 2];
      if (type === 6) al = pixels[s + 3];
    }
    rgba[i * 4] = r;
    rgba[i * 4 + 1] = g;
    rgba[i * 4 + 2] = b;
    rgba[i * 4 + 3] = al;
  }
  return { width, height, rgba };
}

// Peak signal-to-noise ratio of two same-sized pictures over their colour channels, in dB.
export function psnr(a, b) {
  check(a.width === b.width && a.height === b.height,
    `sizes differ: ${a.width}x${a.height} and ${b.width}x${b.height}`);
  let sum = 0;
  for (let i = 0; i < a.rgba.length; i += 4) {
    for (let c = 0; c < 3; ++c) {
      const d = a.rgba[i + c] - b.rgba[i + c];
      sum += d * d;
    }
  }
  const mse = sum / (a.width * a.height * 3);
  return mse === 0 ? Infinity : 10 * Math.log10((255 * 255) / mse);
}

// ---------- moments in the page ----------

// Resolves after `count` animation frames of the page. The game steps in the same frames, so
// when this resolves the game has been through them: what did not happen by then did not
// happen in time.
export function framesLater(page, count) {
  return page.evaluate((n) => new Promise((resolve) => {
    let seen = 0;
    const tick = () => (++seen >= n ? resolve(seen) : requestAnimationFrame(tick));
    requestAnimationFrame(tick);
  }), count);
}

// The box of an element in CSS pixels of the viewport, or null.
export function boxOf(page, selector) {
  return page.evaluate((s) => {
    const e = document.querySelector(s);
    if (!e) return null;
    const r = e.getBoundingClientRect();
    return { x: r.x, y: r.y, width: r.width, height: r.height };
  }, selector);
}

// The document's identity: it changes when the page loads anew.
export function documentOf(page) {
  return page.evaluate(() => String(performance.timeOrigin));
}

// Runs `act` (a click that reloads the page, say) and resolves once a new document has loaded.
export async function actAndWaitForLoad(page, act, { timeoutMs = 30000 } = {}) {
  const before = await documentOf(page);
  await act();
  await page.waitForFunction((old) => String(performance.timeOrigin) !== old && document.readyState === 'complete',
    before, { timeout: timeoutMs, polling: 50 })
    .catch(() => { throw new Failure('the page did not load again'); });
}

// A screenshot in which the element shows the game's green (--green in page.css) 30% of its width
// left of its middle: on a big round button's face, clear of its white icon. WebKit's WebDriver
// may answer with a picture of a frame still being made, the card there and its button not yet
// (the screen itself shows the button by then), so the page is taken again until the button is
// in the picture; a button that never shows fails, with the colour seen where it should be.
export async function screenshotShowingGreen(page, selector, { timeoutMs = 3000 } = {}) {
  const box = await boxOf(page, selector);
  check(box && box.width > 0, `no ${selector} on the page`);
  const x = Math.round(box.x + box.width * 0.2), y = Math.round(box.y + box.height / 2);
  const until = Date.now() + timeoutMs;
  for (let shots = 1; ; ++shots) {
    const png = await page.screenshot();
    const picture = decodePng(png);
    const at = (y * picture.width + x) * 4;
    const [r, g, b] = picture.rgba.subarray(at, at + 3);
    if (Math.abs(r - 0x4c) + Math.abs(g - 0xd3) + Math.abs(b - 0x5f) <= 60) return { png, shots };
    if (Date.now() > until) throw new Failure(`${selector} is not painted: ${r},${g},${b} where its green face should be, in ${shots} screenshots over ${timeoutMs} ms`);
  }
}

// Presses the middle of an element with the mouse.
export async function clickElement(page, selector) {
  const box = await boxOf(page, selector);
  check(box && box.width > 0, `no ${selector} to press`);
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await page.mouse.down();
  await page.mouse.up();
}

// ---------- the live walk: where things are, and presses a busy machine may miss ----------

// Scripts whose last dump shows where things are at each step of a live walk.
export const MAIN = 'wait 4.2\ndump\n';
export const LEVEL = 'wait 4.2\ntap @playButton\nwait 3.2\ndump\n';
export const WASHING = 'wait 4.2\ntap @playButton\nwait 3.2\ntap @legs[1]\nwait 2.2\ndump\n';
// A screen takes input this long after its scene line (it registers 2.0 s after its build).
export const REGISTERED_MS = 2300;
// The treatment scene listens 1.7 s after its slide begins.
export const TREATMENT_LISTENS_MS = 2000;

export const sleepUntil = (at) => sleep(Math.max(0, at - Date.now()));

// What the game does under `script` in the test mode's window of the size of `page`'s canvas
// buffer, learned in a context of the test's own.
export async function learnFor(t, page, script) {
  if (!t.learnContext) t.learnContext = await t.context();
  return learn(t.learnContext, t.server.url, await canvasPixels(page), script);
}

// Where the nodes of a script's last dump lie in CSS pixels of `page`.
export async function placesOf(t, page, script) {
  const { box } = await learnFor(t, page, script);
  return async (name) => pagePoint(page, centre(box(name)));
}

// A screen ignores presses until it registers, which on a busy machine comes later than its
// scene line promises; an unheard press is repeated, as a child would, and the note says so.
export async function pressUntil(t, log, press, pattern, what, waitMs = 2500) {
  for (let i = 1; ; ++i) {
    const since = log.mark();
    await press();
    try {
      const entry = await log.waitFor(pattern, { since, timeoutMs: waitMs });
      if (i > 1) t.note(`${what} took ${i} presses`);
      return { entry, since };
    } catch (e) {
      if (i >= 3) throw new Failure(`${what}: ${e.message}`);
    }
  }
}
