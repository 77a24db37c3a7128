// The browser tests in three engines: `node tests/web/run.mjs [--site DIR] [--native BIN]
// [--jobs N] [--engines chromium,firefox,webkit] [--update-references] [FILTER...]`. Every test
// gets a fresh server and fresh browser contexts; an uncaught exception or a console error in any
// of its pages fails it (the page reports both itself, so this holds where a driver has no
// console events). A *.test.mjs file exports tests(): [{name, run(t), parallel?, allowFailedLoads?,
// timeoutMs?, engines?}]; `engines` (default all) names the engines a test runs in; `parallel`
// ones run on the virtual clock, --jobs at a time, before the real-time ones run one by one. The
// engines run one after another; Firefox and WebKit on virtual screens, with a null sound sink,
// that the runner starts and stops itself.
import fs from 'node:fs';
import path from 'node:path';
import { SiteServer } from './server.mjs';
import { DEFAULT_NATIVE, DEFAULT_SITE, ENGINES, Failure, launchEngine } from './lib.mjs';
import { startPulse, startXvfb } from './drivers/display.mjs';

const HERE = path.dirname(new URL(import.meta.url).pathname);
const TEST_TIMEOUT_MS = 120000;

function parseArgs(argv) {
  const options = { site: DEFAULT_SITE, native: DEFAULT_NATIVE, jobs: 4, updateReferences: false, filters: [], engines: ENGINES };
  for (let i = 0; i < argv.length; ++i) {
    const arg = argv[i];
    const value = () => {
      if (i + 1 >= argv.length) throw new Error(`${arg} needs a value`);
      return argv[++i];
    };
    if (arg === '--site') options.site = path.resolve(value());
    else if (arg === '--native') options.native = path.resolve(value());
    else if (arg === '--jobs') options.jobs = Math.max(1, Number(value()) || 1);
    else if (arg === '--update-references') options.updateReferences = true;
    else if (arg === '--engines') {
      options.engines = value().split(',').filter(Boolean);
      const unknown = options.engines.filter((e) => !ENGINES.includes(e));
      if (unknown.length || !options.engines.length) throw new Error(`--engines takes some of ${ENGINES.join(',')}`);
    } else if (arg.startsWith('--')) throw new Error(`unknown option ${arg}`);
    else options.filters.push(arg);
  }
  return options;
}

async function loadTests() {
  const files = fs.readdirSync(HERE).filter((f) => f.endsWith('.test.mjs')).sort();
  const all = [];
  for (const file of files) {
    const module = await import(path.join(HERE, file));
    for (const test of await module.tests()) all.push({ ...test, file });
  }
  const names = new Set();
  for (const test of all) {
    if (names.has(test.name)) throw new Error(`two tests are called ${test.name}`);
    names.add(test.name);
  }
  return all;
}

// What one test sees: its server, its engine, its contexts, and a place for a note.
class TestRun {
  constructor(test, options, browser) {
    this.test = test;
    this.engine = browser.engine;
    this.site = options.site;
    this.native = options.native;
    this.updateReferences = options.updateReferences;
    this.browser = browser;
    this.env = options.env;
    this.server = new SiteServer(options.site);
    this.notes = [];
    this.contexts = [];
    this.browsers = [];
  }

  note(text) {
    this.notes.push(text);
  }

  // A fresh profile. {viewport} in every engine; Chromium takes Playwright's other options too.
  async context(contextOptions = {}, browser = this.browser) {
    const context = await browser.newContext(contextOptions, { allowFailedLoads: !!this.test.allowFailedLoads });
    this.contexts.push(context);
    return context;
  }

  // A browser of its own, for launch options the shared one does not have (Chromium's
  // command line; Firefox's preferences).
  async launch(options) {
    const browser = await launchEngine(this.engine, { ...options, env: this.env });
    this.browsers.push(browser);
    return browser;
  }

  async problems() {
    const all = [];
    for (const context of this.contexts) {
      for (const page of context.pages) {
        await page.record.flush().catch(() => {});
        all.push(...page.record.problems());
      }
    }
    return all;
  }

  async close() {
    await Promise.all(this.contexts.map((c) => c.close().catch(() => {})));
    await Promise.all(this.browsers.map((b) => b.close().catch(() => {})));
    await this.server.stop();
  }
}

async function runOne(test, options, browser) {
  const run = new TestRun(test, options, browser);
  const started = Date.now();
  let error = null;
  let timer;
  const limit = (test.timeoutMs || TEST_TIMEOUT_MS) * (options.slowdown[browser.engine] || 1);
  try {
    await run.server.start();
    const timeout = new Promise((_, reject) => {
      timer = setTimeout(() => reject(new Failure(`timed out after ${limit / 1000} s`)), limit);
    });
    await Promise.race([test.run(run), timeout]);
  } catch (e) {
    error = e;
  } finally {
    clearTimeout(timer);
  }
  const problems = await Promise.race([run.problems(), new Promise((r) => setTimeout(() => r(['the page did not answer']), 10000))]);
  await run.close();
  const seconds = ((Date.now() - started) / 1000).toFixed(1);
  const reasons = [];
  if (error) reasons.push(error instanceof Failure ? error.message : String(error.stack || error));
  reasons.push(...new Set(problems));
  const note = run.notes.length ? ` — ${run.notes.join('; ')}` : '';
  const name = `[${browser.engine}] ${test.name}`;
  if (reasons.length) {
    console.log(`FAIL ${name} (${seconds} s)${note}\n     ${reasons.join('\n     ')}`);
    return false;
  }
  console.log(`ok   ${name} (${seconds} s)${note}`);
  return true;
}

async function pool(items, width, work) {
  const results = [];
  let next = 0;
  const lanes = Array.from({ length: Math.min(width, items.length) }, async () => {
    while (next < items.length) {
      const i = next++;
      results[i] = await work(items[i]);
    }
  });
  await Promise.all(lanes);
  return results;
}

// What Firefox and WebKit need around them: a screen and a sound device.
async function surroundings(engines) {
  const stops = [];
  const env = { ...process.env };
  if (engines.some((e) => e !== 'chromium')) {
    const screen = await startXvfb({ width: 1920, height: 1600 });
    stops.push(() => screen.stop());
    env.DISPLAY = screen.display;
    try {
      const pulse = await startPulse();
      stops.push(() => pulse.stop());
      env.PULSE_SERVER = pulse.server;
    } catch (e) {
      console.log(`no sound server: ${e.message}`);
    }
  }
  return { env, stop: () => Promise.all(stops.map((s) => s())) };
}

async function runEngine(engine, chosen, options) {
  const tests = chosen.filter((t) => !t.engines || t.engines.includes(engine));
  const started = Date.now();
  let passed = 0;
  let failed = 0;
  const count = (ok) => (ok ? ++passed : ++failed);
  const browser = await launchEngine(engine, { env: options.env });
  try {
    // independent runs on the virtual clock share the machine; real-time tests get it alone
    const together = tests.filter((t) => t.parallel);
    const alone = tests.filter((t) => !t.parallel);
    (await pool(together, options.jobs, (t) => runOne(t, options, browser))).forEach(count);
    for (const t of alone) count(await runOne(t, options, browser));
  } finally {
    await browser.close();
  }
  const seconds = ((Date.now() - started) / 1000).toFixed(0);
  console.log(`${engine}: ${passed} passed, ${failed} failed (${seconds} s)`);
  return { passed, failed };
}

async function main() {
  const options = parseArgs(process.argv.slice(2));
  if (!fs.existsSync(path.join(options.site, 'build.json'))) {
    console.error(`no site in ${options.site}: build it with ninja -C build/web site`);
    process.exit(2);
  }
  if (!fs.existsSync(options.native)) {
    console.error(`no native game at ${options.native}: build it with ninja -C build/release booboo`);
    process.exit(2);
  }
  const chosen = (await loadTests()).filter(
    (t) => !options.filters.length || options.filters.some((f) => t.name.includes(f)));
  // the first frame comes later in these engines; a test's time limit grows with it
  options.slowdown = { chromium: 1, firefox: 1.5, webkit: 2 };
  const around = await surroundings(options.engines);
  options.env = around.env;
  let passed = 0;
  let failed = 0;
  try {
    for (const engine of options.engines) {
      const result = await runEngine(engine, chosen, options);
      passed += result.passed;
      failed += result.failed;
    }
  } finally {
    await around.stop();
  }
  console.log(`${passed} passed, ${failed} failed`);
  process.exit(failed ? 1 : 0);
}

main().catch((e) => {
  console.error(e.stack || String(e));
  process.exit(2);
});
