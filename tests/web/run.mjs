// The browser tests: `node tests/web/run.mjs [--site DIR] [--native BIN] [--jobs N]
// [--update-references] [FILTER...]`. Every test gets a fresh server and fresh browser contexts;
// an uncaught exception or a console error in any of its pages fails it. A *.test.mjs file exports
// tests(): [{name, run(t), parallel?, allowFailedLoads?, timeoutMs?}]; `parallel` ones run on the
// virtual clock, --jobs at a time, before the real-time ones run one by one.
import fs from 'node:fs';
import path from 'node:path';
import { SiteServer } from './server.mjs';
import { DEFAULT_NATIVE, DEFAULT_SITE, Failure, launchBrowser } from './lib.mjs';

const HERE = path.dirname(new URL(import.meta.url).pathname);
const TEST_TIMEOUT_MS = 120000;
// The browser's own line for a resource a test broke on purpose.
const FAILED_LOAD = /^Failed to load resource\b/;

function parseArgs(argv) {
  const options = { site: DEFAULT_SITE, native: DEFAULT_NATIVE, jobs: 4, updateReferences: false, filters: [] };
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
    else if (arg.startsWith('--')) throw new Error(`unknown option ${arg}`);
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

// What one test sees: its server, its contexts and browsers, and a place for a note.
class TestRun {
  constructor(test, options, browser) {
    this.test = test;
    this.site = options.site;
    this.native = options.native;
    this.updateReferences = options.updateReferences;
    this.browser = browser;
    this.server = new SiteServer(options.site);
    this.notes = [];
    this.problems = [];
    this.contexts = [];
    this.browsers = [];
  }

  note(text) {
    this.notes.push(text);
  }

  watch(page) {
    page.on('pageerror', (e) => this.problems.push(`uncaught: ${e.message.split('\n')[0]}`));
    page.on('crash', () => this.problems.push('the page crashed'));
    page.on('console', (m) => {
      if (m.type() !== 'error') return;
      if (this.test.allowFailedLoads && FAILED_LOAD.test(m.text())) return;
      this.problems.push(`console error: ${m.text().split('\n')[0]}`);
    });
  }

  async context(contextOptions = {}, browser = this.browser) {
    const context = await browser.newContext(contextOptions);
    context.on('page', (page) => this.watch(page));
    this.contexts.push(context);
    return context;
  }

  // A browser of its own, for launch options the shared one does not have.
  async launch(extraArgs) {
    const browser = await launchBrowser(extraArgs);
    this.browsers.push(browser);
    return browser;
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
  try {
    await run.server.start();
    const timeout = new Promise((_, reject) => {
      timer = setTimeout(() => reject(new Failure(`timed out after ${(test.timeoutMs || TEST_TIMEOUT_MS) / 1000} s`)),
        test.timeoutMs || TEST_TIMEOUT_MS);
    });
    await Promise.race([test.run(run), timeout]);
  } catch (e) {
    error = e;
  } finally {
    clearTimeout(timer);
  }
  await run.close();
  const seconds = ((Date.now() - started) / 1000).toFixed(1);
  const reasons = [];
  if (error) reasons.push(error instanceof Failure ? error.message : String(error.stack || error));
  reasons.push(...new Set(run.problems));
  const note = run.notes.length ? ` — ${run.notes.join('; ')}` : '';
  if (reasons.length) {
    console.log(`FAIL ${test.name} (${seconds} s)${note}\n     ${reasons.join('\n     ')}`);
    return false;
  }
  console.log(`ok   ${test.name} (${seconds} s)${note}`);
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
  const browser = await launchBrowser();
  let passed = 0;
  let failed = 0;
  const count = (ok) => (ok ? ++passed : ++failed);
  try {
    // independent runs on the virtual clock share the machine; real-time tests get it alone
    const together = chosen.filter((t) => t.parallel);
    const alone = chosen.filter((t) => !t.parallel);
    (await pool(together, options.jobs, (t) => runOne(t, options, browser))).forEach(count);
    for (const t of alone) count(await runOne(t, options, browser));
  } finally {
    await browser.close();
  }
  console.log(`${passed} passed, ${failed} failed`);
  process.exit(failed ? 1 : 0);
}

main().catch((e) => {
  console.error(e.stack || String(e));
  process.exit(2);
});
