// The browser build's figures:
//   node bench/web/bench.mjs [--site DIR] [--baseline DIR] [--native BIN] [--runs N]
//                            [--engines chromium,firefox,webkit] [--only first,sizes,live,frame]
// First frame over loopback (cold and with the service worker warm), in rounds that alternate
// with a baseline site (an older build) when one is given, so that the ratio shows beside the
// absolute figure on a noisy machine; the download sizes against their budget; and the cost of a
// frame at the treatment scene's busiest moment, drawing included, in the page and natively.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import * as lib from '../../tests/web/lib.mjs';
import { SiteServer } from '../../tests/web/server.mjs';
import { BUDGET, kB, siteSizes } from '../../tests/web/sizes.mjs';

const {
  DEFAULT_NATIVE, DEFAULT_SITE, REPO, centre, dumpsOf, findNode, launchBrowser, openTestMode, runNative, sleep,
  waitRunning,
} = lib;

const USAGE = 'usage: node bench/web/bench.mjs [--site DIR] [--baseline DIR] [--native BIN] [--runs N] ' +
  '[--engines chromium,firefox,webkit] [--only first,sizes,live,frame]';
const options = {
  site: DEFAULT_SITE, baseline: null, native: DEFAULT_NATIVE, runs: 9,
  engines: ['chromium', 'firefox', 'webkit'], only: new Set(['first', 'sizes', 'live', 'frame']),
};
for (let i = 2; i < process.argv.length; ++i) {
  const arg = process.argv[i];
  const value = () => {
    if (i + 1 >= process.argv.length) throw new Error(`${arg} needs a value\n${USAGE}`);
    return process.argv[++i];
  };
  if (arg === '--site') options.site = path.resolve(value());
  else if (arg === '--baseline') options.baseline = path.resolve(value());
  else if (arg === '--native') options.native = path.resolve(value());
  else if (arg === '--runs') options.runs = Math.max(1, Number(value()));
  else if (arg === '--engines') options.engines = value().split(',');
  else if (arg === '--only') options.only = new Set(value().split(','));
  else {
    console.error(USAGE);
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
const ratio = (a, b) => (b ? `${(a / b).toFixed(2)}×` : '');

function table(title, rows) {
  const widths = rows[0].map((_, i) => Math.max(...rows.map((r) => String(r[i] ?? '').length)));
  console.log(`\n${title}`);
  for (const row of rows) console.log('  ' + row.map((c, i) => String(c ?? '').padEnd(widths[i])).join('  ').trimEnd());
}

// ---------- engines ----------

class Missing extends Error {}

// Every engine gives a browser with newContext({viewport}) -> context.newPage() / close(), and
// pages with goto, reload, evaluate and waitForFunction (tests/web's engine-neutral subset).
// Chromium is Playwright's own (the live frame needs its mouse, console and init scripts); the
// other two come from the suite's common layer (lib.launchEngine and the drivers under
// tests/web/drivers/), headful on a virtual display with a sound server of their own.
async function launchEngine(name) {
  if (name === 'chromium') return launchBrowser();
  const drivers = path.join(REPO, 'tests/web/drivers');
  if (typeof lib.launchEngine !== 'function' || !fs.existsSync(path.join(drivers, `${name}.mjs`))) {
    throw new Missing(`tests/web has no driver for ${name} (lib.launchEngine, drivers/${name}.mjs)`);
  }
  const { startPulse, startXvfb } = await import(path.join(drivers, 'display.mjs'));
  const screen = await startXvfb();
  const pulse = await startPulse().catch(() => null);
  const env = { ...process.env, DISPLAY: screen.display };
  if (pulse) env.PULSE_SERVER = pulse.server;
  try {
    const browser = await lib.launchEngine(name, { env });
    return {
      newContext: (o) => browser.newContext(o),
      async close() {
        await browser.close();
        if (pulse) await pulse.stop();
        await screen.stop();
      },
    };
  } catch (e) {
    if (pulse) await pulse.stop();
    await screen.stop();
    throw e;
  }
}

// ---------- first frame ----------

// Where a start's time went, from the page's own timeline: when index.html, build.json, the
// module's files and the package had arrived (responseEnd of their resource entries), and the
// first drawn frame (booboo.firstFrameMs), all from navigation start.
const MILESTONES = ['index.html', 'page.js', 'build.json', 'booboo.js', 'booboo.wasm', 'booboo.data'];

function readTimeline() {
  const at = {};
  const nav = performance.getEntriesByType('navigation')[0];
  if (nav) at['index.html'] = nav.responseEnd;
  for (const e of performance.getEntriesByType('resource')) {
    const file = new URL(e.name).pathname.split('/').pop();
    if (file && !(file in at)) at[file] = e.responseEnd;
  }
  at.firstFrame = booboo.firstFrameMs;
  at.controlled = !!(navigator.serviceWorker && navigator.serviceWorker.controller);
  return at;
}

async function firstFrame(page) {
  await waitRunning(page, 60000);
  return page.evaluate(readTimeline);   // performance.now() counts from navigation start
}

// How often the server was asked for the module and the package.
const askedForGame = (server) => ['booboo.wasm', 'booboo.js', 'booboo.data'].map((f) => server.requested(f));

async function coldStart(browser, build) {
  const context = await browser.newContext();
  try {
    const before = askedForGame(build.server);
    const page = await context.newPage();
    await page.goto(build.server.url);
    const at = await firstFrame(page);
    // (a build of before whose worker claims the first visit is controlled by now, but only after
    // the network had answered it)
    if (askedForGame(build.server).some((n, i) => n === before[i])) {
      throw new Error('a fresh profile\'s first visit did not download the game from the server');
    }
    return at;
  } finally {
    await context.close();
  }
}

// The page's registration and the builds kept, read without waking the worker.
function workerState(page) {
  return page.evaluate(async () => {
    const r = await navigator.serviceWorker.getRegistration();
    return {
      activated: !!(r && r.active && r.active.state === 'activated'),
      waiting: !!(r && (r.installing || r.waiting)),
      caches: (await caches.keys()).filter((n) => n.startsWith('booboo-')),
      controlled: !!navigator.serviceWorker.controller,
    };
  });
}

// A context whose service worker has cached the build and answers the page. A build's worker
// installs in the background of the first visit and, since it does not take a running visit,
// answers only from the next launch on: the first visit waits until the worker is active with
// this build kept, and one launch more (not timed) is the first the worker answers. A build of
// before, whose worker took the first visit at once, passes the same wait.
async function warmContext(browser, build) {
  const context = await browser.newContext();
  try {
    const page = await context.newPage();
    await page.goto(build.server.url);
    await firstFrame(page);
    const cache = `booboo-${build.version}`;
    let state = null;
    for (const deadline = Date.now() + 60000; ; await sleep(200)) {
      state = await workerState(page);
      if (state.activated && !state.waiting && state.caches.includes(cache)) break;
      if (Date.now() > deadline) throw new Error(`the worker did not keep ${cache}: ${JSON.stringify(state)}`);
    }
    await page.reload();
    if (!(await firstFrame(page)).controlled) throw new Error('the launch after the worker came was not answered by it');
    return {
      context,
      // a launch the worker answers whole: the page is controlled and the server is not asked
      // for the module or the package
      async start() {
        const before = askedForGame(build.server).join();
        await page.reload();
        const at = await firstFrame(page);
        if (!at.controlled) throw new Error('a warm start was not answered by the worker (no controller)');
        if (askedForGame(build.server).join() !== before) throw new Error('a warm start fetched the module or the package from the server');
        return at;
      },
    };
  } catch (e) {
    await context.close();
    throw e;
  }
}

// Rounds alternate the order of the builds (ABBA), so a drift of the machine's load falls on both.
async function alternate(builds, runs, measure) {
  const times = builds.map(() => []);
  for (let i = 0; i < runs; ++i) {
    const order = builds.map((_, k) => k);
    if (i % 2) order.reverse();
    for (const k of order) times[k].push(await measure(builds[k]));
  }
  return times;
}

const TARGET = { cold: 250, warm: 150 };

async function firstFrames(engine, browser, builds) {
  const cold = await alternate(builds, options.runs, (b) => coldStart(browser, b));
  const warmers = [];
  let warm = null;
  try {
    for (const b of builds) warmers.push(await warmContext(browser, b));
    warm = await alternate(builds.map((b, k) => ({ ...b, warmer: warmers[k] })), options.runs, (b) => b.warmer.start());
  } catch (e) {
    console.log(`  ${engine}: no warm start measured: ${e.message.split('\n')[0]}`);
  } finally {
    for (const w of warmers) await w.context.close();
  }
  const rows = [['', 'build', 'median', 'vs baseline', 'target', 'runs (ms)']];
  const measured = [['cold cache, fresh profile', cold, TARGET.cold]];
  if (warm) measured.push(['service worker warm', warm, TARGET.warm]);
  const frameOf = (starts) => starts.map((s) => s.firstFrame);
  for (const [label, starts, target] of measured) {
    builds.forEach((b, k) => {
      const m = median(frameOf(starts[k]));
      rows.push([
        k ? '' : label, b.name, ms(m), k ? '' : ratio(m, median(frameOf(starts[1] || []))),
        k ? '' : `≤ ${target} ms: ${m <= target ? 'met' : 'missed'}`,
        frameOf(starts[k]).map((x) => x.toFixed(0)).join(' '),
      ]);
    });
  }
  table(`First frame, ${engine} (navigation start to the first drawn frame, loopback, median of ${options.runs})`, rows);
  // the medians of each milestone, to show where a start's time goes
  const steps = [['', 'build', ...MILESTONES.map((m) => `${m} in`), 'first frame']];
  for (const [label, starts] of measured) {
    builds.forEach((b, k) => steps.push([k ? '' : label, b.name,
      ...[...MILESTONES, 'firstFrame'].map((m) => {
        const xs = starts[k].map((s) => s[m]).filter((x) => typeof x === 'number');
        return xs.length ? ms(median(xs)) : '';
      })]));
  }
  table(`  where the time goes, ${engine} (medians, ms from navigation start; a file's entry ends when it has arrived)`, steps);
}

// ---------- sizes ----------

function sizes(builds) {
  const rows = [['', ...builds.flatMap((b) => [`${b.name} raw`, `${b.name} gzip -9`])]];
  const all = builds.map((b) => siteSizes(b.root));
  const names = [...new Set(all.flatMap((s) => s.codeFiles))].sort();
  const cell = (x) => (x ? [kB(x.raw), kB(x.gzip)] : ['', '']);
  for (const name of [...names, 'booboo.data']) rows.push([name, ...all.flatMap((s) => cell(s.files[name]))]);
  rows.push([`.wasm + .js (budget ${kB(BUDGET.module)})`, ...all.flatMap((s) => cell(s.module))]);
  rows.push([`all code (budget ${kB(BUDGET.code)})`, ...all.flatMap((s) => cell(s.code))]);
  rows.push(['everything', ...all.flatMap((s) => cell(s.all))]);
  table('Download sizes (1 KB = 1000 bytes)', rows);
}

// ---------- the busiest moment ----------

// The washing phase with the shower head carried across the finger: the stream, the drops and
// the dirt all at work.
const WINDOW = { width: 612, height: 1020 };   // the canvas of a 768x1024 viewport
const WINDOW_ARGS = ['--window', `${WINDOW.width}x${WINDOW.height}`];
const TO_WASHING = 'wait 4.2\ntap @playButton\nwait 3.2\ntap @legs[1]\nwait 2.2\n';
const CARRY_SECONDS = 6;      // live, real time
const STEP_SECONDS = 30;      // on the virtual clock, long enough to outweigh start-up noise

function carryScript(target, seconds) {
  return `${TO_WASHING}drag @shower ${target.map(Math.round).join(',')} ${seconds}\n`;
}

// Every requestAnimationFrame callback that drew a frame: its own duration, and the same with a
// gl.finish() after it, which waits for the browser to have drawn what the frame asked for (in
// Chromium, in its GPU process) and which the callback alone leaves out. A display faster than
// the game's 60 Hz (headless Chromium calls back at hundreds of Hz) gets callbacks that skip the
// frame: those draw nothing and are left out.
function recordFrames() {
  const raf = window.requestAnimationFrame.bind(window);
  window.__frames = { js: [], drawn: [], skipped: 0, recording: false, draws: 0 };
  window.requestAnimationFrame = (callback) => raf((time) => {
    const f = window.__frames;
    f.draws = 0;
    const start = performance.now();
    try {
      callback(time);
    } finally {
      if (f.recording && f.draws === 0) {
        ++f.skipped;
      } else if (f.recording) {
        const js = performance.now();
        f.gl.finish();
        f.js.push(js - start);
        f.drawn.push(performance.now() - start);
      }
    }
  });
}

async function busyLive(browser, build, target, showerBox) {
  const url = build.server.url;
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
  // with ?debug a page that keeps the console quiet shows the game's lines there, where this reads them
  await page.goto(`${url}?debug`);
  await waitRunning(page);
  const places = await dumpBoxes(browser, build, 'wait 4.2\ndump\n');
  const levelPlaces = await dumpBoxes(browser, build, 'wait 4.2\ntap @playButton\nwait 3.2\ndump\n');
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
  // the game's own context: asked for again, a canvas hands back the one it has; its draw calls
  // are counted to tell a drawn frame from a skipped one
  await page.evaluate(() => {
    const f = window.__frames;
    f.gl = document.getElementById('canvas').getContext('webgl');
    for (const name of ['drawElements', 'drawArrays']) {
      const draw = f.gl[name].bind(f.gl);
      f.gl[name] = (...a) => {
        ++f.draws;
        return draw(...a);
      };
    }
    f.recording = true;
  });
  const steps = CARRY_SECONDS * 60;
  for (let i = 1; i <= steps; ++i) {
    await page.mouse.move(from.x + ((to.x - from.x) * i) / steps, from.y + ((to.y - from.y) * i) / steps);
    await sleep(1000 / 60);
  }
  const frames = await page.evaluate(() => {
    window.__frames.recording = false;
    return { js: window.__frames.js, drawn: window.__frames.drawn, skipped: window.__frames.skipped };
  });
  const carried = await page.evaluate(() => {
    const a = Module.booAudio;
    const shower = a.sounds['shower.mp3'];
    return !!shower && Object.values(a.playing).some((src) => src.loop && src.buffer === shower.buffer);
  });
  await page.mouse.up();
  await context.close();
  if (!carried) throw new Error('the shower head was not carried: the frames measured are not the busy ones');
  return frames;
}

// The centres of a script's last dump's nodes, in window pixels of WINDOW.
async function dumpBoxes(browser, build, script) {
  const dump = await lastDump(browser, build, script);
  return (name) => centre(findNode(dump.root, name).screen);
}

// The page's test mode for a build: its script from the address, where every engine can give it,
// or, in a build from before that, from window.BOOBOO_TEST, which only an init script sets
// before the page runs: Chromium's driver has those, the others here do not.
async function openTest(context, build, script, args, { timeoutMs = 90000 } = {}) {
  if (build.addressTestMode) return openTestMode(context, build.server.url, script, args, { timeoutMs });
  if (typeof context.addInitScript !== 'function') {
    throw new Missing('no test mode: this build takes its script only from an init script, which this driver cannot give');
  }
  await context.addInitScript((given) => { window.BOOBOO_TEST = given; }, { script, args });
  const page = await context.newPage();
  await page.goto(build.server.url);
  await page.waitForFunction(() => window.booboo && window.booboo.done, null, { timeout: timeoutMs, polling: 50 });
  return { page, ...(await page.evaluate(() => ({ output: booboo.output, errors: booboo.errors, status: booboo.status }))) };
}

async function lastDump(browser, build, script, args = []) {
  const context = await browser.newContext();
  try {
    const { output } = await openTest(context, build, script, [...WINDOW_ARGS, ...args]);
    return dumpsOf(output).at(-1);
  } finally {
    await context.close();
  }
}

// Milliseconds one frame of the carry costs on the virtual clock, for each runner: the script with
// the carry less the script without it, over the carry's frames, each the fastest of five so that
// start-up noise drops out; the runners take turns. With --draw-frames every frame is drawn and
// waited for (glFinish), as a window draws them.
async function frameCosts(runners, target, args) {
  const frames = STEP_SECONDS * 60;
  const withCarry = runners.map(() => []);
  const without = runners.map(() => []);
  for (let i = 0; i < 5; ++i) {
    const order = runners.map((_, k) => k);
    if (i % 2) order.reverse();
    for (const k of order) {
      without[k].push(await runners[k](`${TO_WASHING}frames 1\n`, args));
      withCarry[k].push(await runners[k](carryScript(target, STEP_SECONDS), args));
    }
  }
  return runners.map((_, k) => (Math.min(...withCarry[k]) - Math.min(...without[k])) / frames);
}

async function nativeRunMs(script, args) {
  const start = process.hrtime.bigint();
  const r = await runNative(options.native, [...WINDOW_ARGS, ...args], script);
  if (r.status !== 0) throw new Error(`native run failed: ${r.stderr}`);
  return Number(process.hrtime.bigint() - start) / 1e6;
}

// Milliseconds the page's test mode takes from the game's start (its main() begins the script)
// to the script's end, as the page reports them (polled, so a few ms late on either side alike).
async function pageScriptMs(browser, build, script, args) {
  const context = await browser.newContext();
  try {
    const { page } = await openTest(context, build, script, [...WINDOW_ARGS, ...args], { timeoutMs: 180000 });
    return await page.evaluate(() => performance.now() - booboo.firstFrameMs);
  } finally {
    await context.close();
  }
}

async function busy(engine, browser, builds) {
  const site = builds[0];
  const washing = await lastDump(browser, site, `${TO_WASHING}dump\n`);
  const finger = findNode(washing.root, 'finger').screen;
  const target = [finger[0] + finger[2] * 0.3, finger[1] + finger[3] * 0.35];
  const shower = findNode(washing.root, 'shower').screen;
  const title = `A frame of the washing phase with the shower carried across the finger, ${engine} ` +
    `(${WINDOW.width}x${WINDOW.height}; the page's clock is coarse, so the mean says more than the median)`;
  const rows = [['', 'build', 'median', 'mean', 'p95', 'frames']];
  if (engine === 'chromium' && options.only.has('live')) {
    // mouse, console and init scripts: Chromium's driver has them all
    const live = await alternate(builds, Math.max(2, Math.ceil(options.runs / 3)),
      (b) => busyLive(browser, b, target, shower));
    for (const [label, key] of [['page, live: rAF callback (JS + wasm, step + draw calls)', 'js'],
      ['page, live: callback + gl.finish() (the browser\'s drawing too)', 'drawn']]) {
      builds.forEach((b, k) => {
        const all = live[k].flatMap((f) => f[key]);
        const skipped = live[k].reduce((n, f) => n + f.skipped, 0);
        rows.push([k ? '' : label, b.name, ms(median(all)), ms(mean(all)), ms(quantile(all, 0.95)),
          `${all.length} (${skipped} callbacks skipped)`]);
      });
    }
  }
  if (!options.only.has('frame')) return table(title, rows);
  // A build from before the test mode honoured --draw-frames draws nothing there, and one from
  // before the test mode took its script from the address has none in an engine without init
  // scripts: that one is left out.
  const testable = [];
  for (const b of builds) {
    try {
      const dump = await lastDump(browser, b, 'wait 4.2\ndump\n', ['--draw-frames']);
      b.draws = dump.renderer.drawCalls > 0;
      testable.push(b);
    } catch (e) {
      rows.push([`page, test mode: not measured: ${e.message.split('\n')[0]}`, b.name, '', '', '', '']);
    }
  }
  const runners = [...testable.map((b) => (s, a) => pageScriptMs(browser, b, s, a)), nativeRunMs];
  const frames = String(STEP_SECONDS * 60);
  for (const [what, args] of [['step + draw + glFinish', ['--draw-frames']], ['step only', []]]) {
    const costs = await frameCosts(runners, target, args);
    const how = args.map((a) => ` ${a}`).join('');
    testable.forEach((b, k) => rows.push([
      `page, test mode${how}: ${args.length && !b.draws ? 'step only (this build draws no frames here)' : what}`,
      b.name, '', ms(costs[k]), '', frames]));
    rows.push([`native headless${how}: ${what}`, '', '', ms(costs.at(-1)), '', frames]);
  }
  table(title, rows);
}

// ---------- main ----------

// The machine's load beside the figures: on a shared machine it says how far to trust them.
const load = () => os.loadavg().map((x) => x.toFixed(2)).join(', ');

async function main() {
  console.log(`load average at the start: ${load()} (${os.cpus().length} cores)`);
  const builds = [{ name: 'this', root: options.site }];
  if (options.baseline) builds.push({ name: 'baseline', root: options.baseline });
  for (const b of builds) {
    b.version = JSON.parse(fs.readFileSync(path.join(b.root, 'build.json'), 'utf8')).version;
    // a page that reads its test script from the address, not only from an init script
    b.addressTestMode = fs.readFileSync(path.join(b.root, 'page.js'), 'utf8').includes('#booboo-test=');
  }
  if (options.only.has('sizes')) sizes(builds);
  for (const b of builds) {
    b.server = new SiteServer(b.root);
    await b.server.start();
  }
  const missing = [];
  // sizes alone need no browser
  const engines = ['first', 'live', 'frame'].some((o) => options.only.has(o)) ? options.engines : [];
  try {
    for (const engine of engines) {
      let browser;
      try {
        browser = await launchEngine(engine);
      } catch (e) {
        if (!(e instanceof Missing)) throw e;
        missing.push(`${engine}: ${e.message}`);
        continue;
      }
      try {
        if (options.only.has('first')) await firstFrames(engine, browser, builds);
        if (options.only.has('live') || options.only.has('frame')) await busy(engine, browser, builds);
      } finally {
        await browser.close();
      }
    }
  } finally {
    for (const b of builds) await b.server.stop();
  }
  console.log(`\nload average at the end: ${load()}`);
  if (missing.length) console.log(`\nNot measured:\n${missing.map((m) => `  ${m}`).join('\n')}`);
}

main().catch((e) => {
  console.error(e.stack || String(e));
  process.exit(1);
});
