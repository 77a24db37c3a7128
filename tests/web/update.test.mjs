// A new build of the site: it downloads in the background, takes over at the next launch and
// never in the middle of a visit, and a page never runs files of two builds. At every launch the
// page reports what it ran (the build each file names, hashes of the bytes it holds, and what its
// worker hands out for the same addresses), and that is compared with the bytes of build A's and
// build B's folders. A B cut short leaves A running, online and offline; the folder's address
// without its slash loads too, under a sub-path.
import { execFileSync } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { Failure, REPO, check, openLive, sleep } from './lib.mjs';

const LAUNCH_TIMEOUT_MS = 30000;

// The same module as the real site, with one packaged file or one line of the stylesheet changed.
function makeBuild(site, change) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'booboo-update-'));
  const out = path.join(folder, 'site');
  let script = path.join(REPO, 'web/make_site.py');
  let assets = path.join(REPO, 'assets/game');
  if (change === 'asset') {
    assets = path.join(folder, 'game');
    fs.cpSync(path.join(REPO, 'assets/game'), assets, { recursive: true });
    fs.appendFileSync(path.join(assets, 'Comfortaa-OFL.txt'), '\n');
  } else {
    // the page's sources beside the repository's assets, as make_site.py finds them
    fs.cpSync(path.join(REPO, 'web'), path.join(folder, 'web'), { recursive: true });
    fs.symlinkSync(path.join(REPO, 'assets'), path.join(folder, 'assets'));
    fs.appendFileSync(path.join(folder, 'web/page.css'), '\nhtml { outline: none; }\n');
    script = path.join(folder, 'web/make_site.py');
  }
  execFileSync('python3', [script, site, out, assets]);
  return { site: out, cleanup: () => fs.rmSync(folder, { recursive: true, force: true }) };
}

const sha256 = (bytes) => crypto.createHash('sha256').update(bytes).digest('hex');

// What a build's folder holds: the hash of each file, and the build each file names in its bytes.
function factsOf(name, site) {
  const bytes = (file) => fs.readFileSync(path.join(site, file));
  const text = (file) => bytes(file).toString('utf8');
  const stamp = (file, pattern) => {
    const m = pattern.exec(text(file));
    check(m, `${site}/${file} names no build`);
    return m[1];
  };
  const files = ['index.html', 'page.js', 'page.css', 'booboo.js', 'booboo.wasm', 'booboo.data', 'build.json'];
  return {
    name,
    site,
    version: JSON.parse(text('build.json')).version,
    sha256: Object.fromEntries(files.map((f) => [f, sha256(bytes(f))])),
    stamps: {
      'index.html': stamp('index.html', /<html[^>]* data-build="([^"]*)"/),
      'page.js': stamp('page.js', /const BUILD_VERSION = '([^']*)'/),
      'page.css': stamp('page.css', /--booboo-build: "([^"]*)"/),
      'booboo.js': stamp('booboo.js', /moduleBuild = "([^"]*)"/),
    },
    worker: stamp('sw.js', /const VERSION = '([^']*)'/),
  };
}

// Waits for the game to run, through any reload the page makes on its way.
async function waitLaunched(page) {
  const deadline = Date.now() + LAUNCH_TIMEOUT_MS;
  for (;;) {
    const left = deadline - Date.now();
    if (left <= 0) {
      const seen = await page.evaluate(() => window.booboo && [booboo.state, booboo.reloadedFor]).catch(() => null);
      throw new Failure(`the game did not start: ${JSON.stringify(seen)}`);
    }
    try {
      await page.waitForFunction(() => window.booboo && (booboo.state === 'running' || booboo.state === 'problem'),
        null, { timeout: Math.min(left, 5000), polling: 100 });
      const state = await page.evaluate(() => [booboo.state, document.getElementById('problem').dataset.problem]);
      if (state[0] === 'problem') throw new Failure(`the page shows the "${state[1]}" message`);
      return;
    } catch (e) {
      if (e instanceof Failure) throw e;
      // the page reloaded under the wait, or it is still loading: look again
    }
  }
}

// What the page ran: the build each file it ran names, hashes of the bytes it holds, and, when a
// worker answers it, that worker's build and the hashes of what it hands out for the same files.
function ranInPage(page, throughWorker = true) {
  return page.evaluate(async (throughWorker) => {
    const hex = async (buffer) => Array.from(new Uint8Array(await crypto.subtle.digest('SHA-256', buffer)),
      (b) => b.toString(16).padStart(2, '0')).join('');
    const ran = await booboo.ran();
    const controller = navigator.serviceWorker && navigator.serviceWorker.controller;
    let worker = null;
    let viaWorker = null;
    if (controller && throughWorker) {
      worker = await new Promise((resolve) => {
        const channel = new MessageChannel();
        channel.port1.onmessage = (event) => resolve(event.data.version);
        controller.postMessage({ booboo: 'version' }, [channel.port2]);
        setTimeout(() => resolve('(no answer)'), 5000);
      });
      viaWorker = {};
      const v = '?v=' + booboo.build;
      const urls = {
        'index.html': './', 'page.js': 'page.js' + v, 'page.css': 'page.css' + v, 'booboo.js': 'booboo.js' + v,
        'booboo.wasm': 'booboo.wasm' + v, 'booboo.data': 'booboo.data' + v, 'build.json': 'build.json',
      };
      for (const [name, url] of Object.entries(urls)) viaWorker[name] = await hex(await (await fetch(url)).arrayBuffer());
    }
    return { ...ran, worker, viaWorker, reloadedFor: booboo.reloadedFor, visit: window.visitMark || null };
  }, throughWorker);
}

// The one build whose bytes are all the page ran; a failure names every file of another build.
async function runningBuild(page, builds, what, throughWorker = true) {
  const ran = await ranInPage(page, throughWorker);
  const misses = (b) => {
    const wrong = [];
    for (const [file, stamp] of Object.entries(ran.stamps)) if (stamp !== b.stamps[file]) wrong.push(file);
    for (const [file, hash] of Object.entries(ran.sha256)) if (hash !== b.sha256[file]) wrong.push(file + ' bytes');
    if (ran.viaWorker) {
      for (const [file, hash] of Object.entries(ran.viaWorker)) if (hash !== b.sha256[file]) wrong.push(file + ' from the worker');
      if (ran.worker !== b.worker) wrong.push('sw.js');
    }
    return wrong;
  };
  check(Object.keys(ran.sha256).length === 3, `the page holds the bytes of ${Object.keys(ran.sha256).join(', ')} only`);
  const match = builds.find((b) => misses(b).length === 0);
  check(match, () => `${what}: the page ran files of two builds: ${builds.map((b) => `not ${b.name}: ${misses(b).join(', ')}`).join('; ')}`);
  return { build: match, controlled: !!ran.worker || !throughWorker, reloadedFor: ran.reloadedFor, visit: ran.visit };
}

async function launch(page, builds, what, goto) {
  if (goto) await page.goto(goto);
  else await page.reload();
  await waitLaunched(page);
  return runningBuild(page, builds, what);
}

// The page's registration and the builds kept, read without waking the workers: a worker kept
// busy by the test would hold back a new one's taking over in Chromium.
function registrationState(page) {
  return page.evaluate(async () => {
    const r = await navigator.serviceWorker.getRegistration();
    return {
      scope: r ? r.scope : null,
      activated: !!(r && r.active && r.active.state === 'activated'),
      installing: !!(r && r.installing),
      waiting: !!(r && r.waiting),
      caches: (await caches.keys()).filter((n) => n.startsWith('booboo-')).sort(),
    };
  });
}

// Polls the registration (a marker the page's worker sets) until `ready` holds.
async function waitRegistration(page, ready, what, timeoutMs = 30000) {
  const deadline = Date.now() + timeoutMs;
  let state = null;
  while (Date.now() < deadline) {
    state = await registrationState(page);
    if (ready(state)) return state;
    await sleep(200);
  }
  throw new Failure(`${what}: the worker is ${JSON.stringify(state)}`);
}

// A touch on the main screen, which the game logs where it ends.
const TOUCH_POINT = /log: Vec2\(/;

async function playALittle(t, page, log) {
  await log.waitFor('scene: MainScreen', { timeoutMs: 20000 });
  const box = await page.evaluate(() => booboo.layout());
  // the screen takes input a moment after it comes; a touch it did not hear is repeated
  for (let i = 0; ; ++i) {
    const since = log.mark();
    await page.mouse.move(box.left + box.cssWidth * 0.5, box.top + box.cssHeight * 0.1);
    await page.mouse.down();
    await page.mouse.up();
    try {
      await log.waitFor(TOUCH_POINT, { since, timeoutMs: 2500 });
      return;
    } catch (e) {
      if (i >= 4) throw new Failure(`the main screen did not take a touch: ${e.message}`);
    }
  }
}

async function replaceSite(t, build) {
  await t.server.stop();
  t.server.root = build.site;
  await t.server.start();
}

// A, played a little and kept offline; then B: the first launch runs A (or B, never both) and B
// downloads meanwhile without touching the visit; the second runs B; A's copy goes; B runs offline.
async function updateTakesOverAtTheNextLaunch(t, change) {
  const made = makeBuild(t.site, change);
  try {
    const A = factsOf('A', t.site);
    const B = factsOf('B', made.site);
    check(A.version !== B.version, 'B has the version of A');
    const builds = [A, B];
    const context = await t.context({ viewport: { width: 768, height: 1024 } });
    const { page, log } = await openLive(context, t.server.url);
    check((await runningBuild(page, builds, 'the first visit')).build === A, 'the first visit did not run A');
    await playALittle(t, page, log);
    await waitRegistration(page, (s) => s.activated && s.caches.includes('booboo-' + A.version), 'A is not kept offline');
    const second = await launch(page, builds, 'A again');
    check(second.build === A && second.controlled, 'the second launch of A was not answered by its worker');

    await replaceSite(t, B);
    const first = await launch(page, builds, 'the first launch after B came');
    await page.evaluate(() => { window.visitMark = 'this visit'; });
    if (first.build === A) {
      // B downloads while A plays on, and waits
      const asked = Date.now();
      const state = await waitRegistration(page, (s) => s.waiting && s.caches.includes('booboo-' + B.version), 'B did not download', 90000);
      // what the page holds only: fetching through A just before the next launch would keep A busy,
      // which in Chromium holds B back from taking over for half a minute
      const still = await runningBuild(page, builds, 'the visit while B downloaded', false);
      check(still.build === A && still.visit === 'this visit', 'the visit was interrupted by the download');
      check(state.caches.includes('booboo-' + A.version), `A's copy went before B ran: ${JSON.stringify(state)}`);
      // the child plays on with A while B waits
      await playALittle(t, page, log);
      const next = await launch(page, builds, 'the second launch after B came');
      if (next.build !== B) {
        const seen = await page.evaluate(() => [booboo.tookOver, booboo.reloadedFor]);
        throw new Failure(`B did not run by the second launch: the page found ${JSON.stringify(seen)}, the worker ${JSON.stringify(await registrationState(page))}`);
      }
      t.note(`B downloaded in ${((Date.now() - asked) / 1000).toFixed(1)} s; the first launch ran A, the second B${next.reloadedFor ? ` after a reload for the ${next.reloadedFor}` : ''}`);
    } else {
      t.note('the first launch ran B');
    }
    const gone = await waitRegistration(page, (s) => s.caches.length === 1, 'A\'s copy stayed');
    check(gone.caches[0] === 'booboo-' + B.version, `the kept copy is ${gone.caches}, not B's`);

    await t.server.stop();
    const offline = await launch(page, builds, 'offline after B');
    check(offline.build === B && offline.controlled, 'offline, B did not run from its worker');
  } finally {
    made.cleanup();
  }
}

// B's download fails or is cut: its worker is never installed and A runs on, online and offline.
async function brokenUpdateKeepsA(t, { file, fault }) {
  const made = makeBuild(t.site, 'asset');
  try {
    const A = factsOf('A', t.site);
    const B = factsOf('B', made.site);
    const builds = [A, B];
    const context = await t.context({ viewport: { width: 768, height: 1024 } });
    const { page } = await openLive(context, t.server.url);
    await waitRegistration(page, (s) => s.activated && s.caches.includes('booboo-' + A.version), 'A is not kept offline');

    await replaceSite(t, B);
    t.server.fault(file, fault);
    const asked = t.server.requested(file);
    const first = await launch(page, builds, 'the launch while B downloads');
    check(first.build === A && first.controlled, 'A did not run from its worker');
    // the new worker asked for the broken file, and gave up
    const deadline = Date.now() + 90000;
    while (t.server.requested(file) === asked) {
      if (Date.now() > deadline) throw new Failure(`nothing asked for ${file} of B in 90 s`);
      await sleep(100);
    }
    const state = await waitRegistration(page, (s) => !s.installing, 'B\'s install never ended');
    check(!state.waiting && state.activated, `B's broken download was installed: ${JSON.stringify(state)}`);
    check(JSON.stringify(state.caches) === JSON.stringify(['booboo-' + A.version]),
      `the copies kept are ${state.caches}, not only A's`);

    const again = await launch(page, builds, 'online after the broken download');
    check(again.build === A, 'A did not run online after B\'s broken download');
    await t.server.stop();
    const offline = await launch(page, builds, 'offline after the broken download');
    check(offline.build === A && offline.controlled, 'A did not run offline after B\'s broken download');
  } finally {
    made.cleanup();
  }
}

// A first visit, no worker yet, and the site is replaced just as the page asks for `file`: the
// page still runs one build whole, B here, after one reload.
async function replacedWhileLoading(t, file) {
  const made = makeBuild(t.site, 'asset');
  try {
    const A = factsOf('A', t.site);
    const B = factsOf('B', made.site);
    t.server.fault(file, { replaceSite: B.site });
    const context = await t.context({ viewport: { width: 768, height: 1024 } });
    const page = await context.newPage();
    const ran = await launch(page, [A, B], `the site replaced at ${file}`, t.server.url);
    check(ran.build === B && !ran.controlled, 'the page did not run B');
    check(ran.reloadedFor === 'other build', `the page ran B without reloading for it (${ran.reloadedFor})`);
  } finally {
    made.cleanup();
  }
}

// The folder's address without its slash, under a sub-path, online and offline. A plain server
// sends no Service-Worker-Allowed: the worker keeps to the folder, which still loads offline.
async function addressWithoutSlash(t, { allowed }) {
  const A = factsOf('A', t.site);
  await t.server.stop();
  t.server.base = '/games/booboo/';
  t.server.serviceWorkerAllowed = allowed;
  await t.server.start();
  const folder = t.server.url;
  const bare = folder.slice(0, -1);
  const context = await t.context({ viewport: { width: 768, height: 1024 } });
  const page = await context.newPage();
  await launch(page, [A], 'the address without its slash, online', bare);
  check(page.url() === folder, `the address without its slash ended at ${page.url()}`);
  const want = allowed ? bare : folder;
  await waitRegistration(page, (s) => s.activated && s.scope === want, `the worker does not keep ${want}`);
  await t.server.stop();
  if (allowed) {
    const offline = await launch(page, [A], 'the address without its slash, offline', bare);
    check(offline.controlled && page.url() === folder, `offline, the address without its slash ended at ${page.url()}`);
  }
  const offline = await launch(page, [A], 'the folder, offline', folder);
  check(offline.controlled, 'offline, the folder was not answered by the worker');
}

const BROKEN = [
  { name: 'the data file cut short', file: 'booboo.data', fault: { truncate: 0.5 } },
  { name: 'the data download broken off halfway', file: 'booboo.data', fault: { cut: 0.5 } },
  { name: 'the code file missing', file: 'booboo.wasm', fault: { status: 404 } },
  { name: 'the page file failing', file: 'page.js', fault: { status: 500 } },
];

// a new worker's download comes when the browser gets to it, which can take a while
const UPDATE_TEST_MS = 240000;

export async function tests() {
  return [
    { name: 'update: a new packaged file takes over at the next launch, whole', run: (t) => updateTakesOverAtTheNextLaunch(t, 'asset'), timeoutMs: UPDATE_TEST_MS },
    { name: 'update: a new stylesheet takes over at the next launch, whole', run: (t) => updateTakesOverAtTheNextLaunch(t, 'page'), timeoutMs: UPDATE_TEST_MS },
    ...BROKEN.map((c) => ({ name: `update: ${c.name} leaves the old build running`, run: (t) => brokenUpdateKeepsA(t, c), timeoutMs: UPDATE_TEST_MS })),
    ...['build.json', 'page.js', 'booboo.js', 'booboo.data'].map((file) => ({
      name: `update: a first visit with the site replaced at ${file} runs one build`,
      run: (t) => replacedWhileLoading(t, file),
    })),
    { name: 'update: the address without its slash, online and offline', run: (t) => addressWithoutSlash(t, { allowed: true }) },
    { name: 'update: a plain server keeps the folder offline', run: (t) => addressWithoutSlash(t, { allowed: false }) },
  ];
}
