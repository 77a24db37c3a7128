// What a child sees when the download, the browser or its storage lets the game down: the right
// message over everything, nothing uncaught, and a try-again that works once the fault is gone.
// Refused storage is no reason to stop: the game plays on and says so in the console. What a
// browser lacks or refuses is made by a script the test server puts before page.js.
import { ConsoleLog, Failure, actAndWaitForLoad, check, clickElement, framesLater, sleep, waitRunning } from './lib.mjs';

// page.js gives a store that answers late this long before it warns
const STORAGE_GRACE_MS = 10000;

async function pressTryAgain(page) {
  await actAndWaitForLoad(page, () => clickElement(page, '#try-again'));
}

async function expectProblem(page, kind) {
  await page.waitForFunction(() => window.booboo && window.booboo.state === 'problem', null, { timeout: 30000, polling: 50 })
    .catch(async () => {
      const state = await page.evaluate(() => window.booboo && window.booboo.state).catch(() => null);
      throw new Failure(`no problem message; the page is ${state}`);
    });
  const seen = await page.evaluate(() => {
    const problem = document.getElementById('problem');
    const box = problem.getBoundingClientRect();
    const middle = document.elementFromPoint(innerWidth / 2, innerHeight / 2);
    return {
      kind: problem.dataset.problem,
      shown: !problem.hidden && box.width > 0 && box.height > 0,
      onTop: problem.contains(middle),
      text: document.getElementById('problem-text').textContent,
      loading: !document.getElementById('loading').hidden,
      said: booboo.console.map((c) => c.text.split('\n')[0]),
    };
  });
  check(seen.kind === kind, `the message is for "${seen.kind}", not "${kind}"; the page said: ${seen.said.join(' | ')}`);
  check(seen.shown && seen.onTop, 'the message is not in view');
  check(!seen.loading, 'the loading screen is still up');
  check(seen.text.trim().length > 0, 'the message has no text');
}

const DOWNLOADS = [
  { name: 'the data file missing', file: 'booboo.data', fault: { status: 404 }, kind: 'download' },
  { name: 'the data file cut short', file: 'booboo.data', fault: { truncate: 0.5 }, kind: 'damaged' },
  { name: 'the data download broken off halfway', file: 'booboo.data', fault: { cut: 0.5 }, kind: 'download' },
  { name: 'the code file missing', file: 'booboo.wasm', fault: { status: 404 }, kind: 'download' },
  { name: 'the code file cut short', file: 'booboo.wasm', fault: { truncate: 0.5 }, kind: 'damaged' },
  { name: 'the glue script missing', file: 'booboo.js', fault: { status: 404 }, kind: 'download' },
  { name: 'the build description missing', file: 'build.json', fault: { status: 404 }, kind: 'download' },
  { name: 'the server failing', file: 'booboo.data', fault: { status: 500 }, kind: 'download' },
];

async function download(t, c) {
  t.server.fault(c.file, c.fault);
  const context = await t.context();
  const page = await context.newPage();
  await page.goto(t.server.url);
  await expectProblem(page, c.kind);
  t.server.clearFaults();
  await pressTryAgain(page);
  await waitRunning(page);
}

// The page's own check finds no WebGL, or only the game's canvas is refused one, which the
// game itself must report.
const NO_WEBGL_FOR_THE_GAME = () => {
  const getContext = HTMLCanvasElement.prototype.getContext;
  HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
    if (this.id === 'canvas' && /webgl/.test(kind)) return null;
    return getContext.call(this, kind, ...rest);
  };
};

// How each engine is started with WebGL switched off.
const WEBGL_OFF = {
  chromium: { args: ['--disable-webgl', '--disable-3d-apis'] },
  firefox: { prefs: { 'webgl.disabled': true } },
  webkit: { browserArgs: ['--enable-webgl=false'] },
};

async function webglOff(t) {
  const browser = await t.launch(WEBGL_OFF[t.engine]);
  const page = await (await t.context({}, browser)).newPage();
  await page.goto(t.server.url);
  await expectProblem(page, 'webgl');
}

async function webglRefusedToTheGame(t) {
  t.server.prelude(NO_WEBGL_FOR_THE_GAME);
  const page = await (await t.context()).newPage();
  await page.goto(t.server.url);
  await expectProblem(page, 'webgl');
}

async function oldBrowser(t) {
  t.server.prelude(() => {
    delete window.WebAssembly;
  });
  const page = await (await t.context()).newPage();
  await page.goto(t.server.url);
  await expectProblem(page, 'old-browser');
}

const STORAGE = [
  { name: 'no IndexedDB at all', init: () => { Object.defineProperty(window, 'indexedDB', { configurable: true, value: undefined }); } },
  {
    name: 'IndexedDB that throws when touched',
    init: () => {
      Object.defineProperty(window, 'indexedDB', {
        configurable: true,
        get() { throw new DOMException('The user denied permission to access the database.', 'SecurityError'); },
      });
    },
  },
  {
    name: 'IndexedDB that refuses to open',
    init: () => {
      IDBFactory.prototype.open = function () {
        throw new DOMException('The user denied permission to access the database.', 'SecurityError');
      };
    },
  },
  {
    name: 'IndexedDB that never answers',
    init: () => {
      IDBFactory.prototype.open = function () {
        return {};
      };
    },
  },
];

// The game with the page's storage changed by `init(arg)`, up to its main screen with no message up.
async function playsOnWith(t, init, arg) {
  t.server.prelude(init, arg);
  const page = await (await t.context({ viewport: { width: 768, height: 1024 } })).newPage();
  const log = new ConsoleLog(page);
  await page.goto(t.server.url);
  await waitRunning(page, 20000);
  await log.waitFor('scene: MainScreen', { timeoutMs: 10000 });
  const shown = await page.evaluate(() => !document.getElementById('problem').hidden);
  check(!shown, 'a problem message is up');
  return { page, log };
}

async function storageRefused(t, c) {
  const { log } = await playsOnWith(t, c.init);
  // a store that does not answer is given a grace time before it is called a problem
  const pageNote = await log.waitFor('settings are kept in memory only', { timeoutMs: 20000 })
    .catch(() => { throw new Failure('the page gave no console warning that the settings are not kept'); });
  check(pageNote.type === 'warning', `the page's note is a console ${pageNote.type}, not a warning`);
  // the game's own note is one of its event lines
  const gameNote = await log.waitFor(/warning: settings are kept for this visit only/, { timeoutMs: 5000 })
    .catch(() => { throw new Failure('the game gave no warning that the settings are not kept'); });
  t.note(pageNote.text.replace(/^.*memory only: /, ''));
}

// Storage that opens but takes nothing (a full disk): one warning from the game, and it plays on
// with its settings in memory, writing again at every save without warning again.
async function storageFull(t) {
  const { log } = await playsOnWith(t, () => {
    IDBObjectStore.prototype.put = function () {
      throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
    };
  });
  const notes = log.entries.filter((e) => e.event && e.event.kind === 'warning' &&
    e.text.includes('settings are kept for this visit only'));
  check(notes.length === 1, `${notes.length} warnings that the settings are not kept, not one`);
  check(notes[0].text.includes('QuotaExceededError') || notes[0].text.includes('quota'),
    `the warning does not say why: ${notes[0].text}`);
}

// Storage that answers only after the game has started (a busy tablet): no warning, and the
// launch's save still lands in it.
async function storageLate(t) {
  const { page, log } = await playsOnWith(t, (graceMs) => {
    // when the page's grace time for a late store ends: a warning it gives comes by then
    const setTimer = window.setTimeout;
    window.graceEnds = null;
    window.setTimeout = function (fn, ms, ...rest) {
      if (ms === graceMs) window.graceEnds = performance.now() + ms;
      return setTimer.call(this, fn, ms, ...rest);
    };
    const open = IDBFactory.prototype.open;
    window.openAtOnce = (factory, ...args) => open.apply(factory, args);
    const setSuccess = Object.getOwnPropertyDescriptor(IDBRequest.prototype, 'onsuccess').set;
    IDBFactory.prototype.open = function (...args) {
      const request = open.apply(this, args);
      Object.defineProperty(request, 'onsuccess', {
        set(handler) {
          setSuccess.call(request, (event) => setTimeout(() => handler.call(request, event), 6000));
        },
      });
      return request;
    };
  }, STORAGE_GRACE_MS);
  const saved = () => new Promise((resolve) => {
    const open = window.openAtOnce(indexedDB, '/persist');
    open.onerror = () => resolve(false);
    open.onsuccess = () => {
      const db = open.result;
      if (!db.objectStoreNames.contains('FILE_DATA')) {
        db.close();
        resolve(false);
        return;
      }
      const get = db.transaction('FILE_DATA').objectStore('FILE_DATA').get('/persist/settings.txt');
      get.onsuccess = () => {
        db.close();
        resolve(!!(get.result && get.result.contents));
      };
      get.onerror = () => resolve(false);
    };
  });
  const deadline = Date.now() + 30000;
  while (!(await page.evaluate(saved))) {
    check(Date.now() < deadline, 'the late store never got the launch\'s save');
    await sleep(250);
  }
  // the page is past the end of its grace time, and the game has had frames after it
  const graceEnds = await page.evaluate(() => window.graceEnds);
  check(graceEnds !== null, 'the page gave the late store no grace time');
  await page.evaluate((at) => new Promise((resolve) => setTimeout(resolve, Math.max(0, at - performance.now()) + 50)), graceEnds);
  await framesLater(page, 10);
  await log.settle();
  check(!log.has(/warning: settings are kept|settings are kept in memory only/), 'a store that answered late was warned about');
  const warnings = await page.evaluate(() => booboo.storageWarnings);
  check(!warnings.length, `the page noted a problem with the late store: ${warnings.join(' | ')}`);
}

async function slowDownload(t) {
  t.server.fault('booboo.data', { delayMs: 2000 });
  const page = await (await t.context()).newPage();
  await page.goto(t.server.url);
  await page.waitForFunction(() => window.booboo && window.booboo.state === 'loading', null, { timeout: 5000, polling: 50 });
  // the data was asked for and is held back, and the page has drawn frames since
  const deadline = Date.now() + 5000;
  while (!t.server.requested('booboo.data')) {
    check(Date.now() < deadline, 'the page never asked for booboo.data');
    await sleep(20);
  }
  await framesLater(page, 10);
  const waiting = await page.evaluate(() => ({
    state: booboo.state,
    loading: !document.getElementById('loading').hidden,
    problem: !document.getElementById('problem').hidden,
  }));
  check(waiting.state === 'loading' && waiting.loading && !waiting.problem,
    `while the data is on its way: ${JSON.stringify(waiting)}`);
  await waitRunning(page);
  const after = await page.evaluate(() => ({
    loading: !document.getElementById('loading').hidden,
    percent: document.getElementById('loading-bar').getAttribute('aria-valuenow'),
  }));
  check(!after.loading, 'the loading screen stayed over the game');
  check(after.percent === '100', `the progress bar ended at ${after.percent}%`);
}

export async function tests() {
  return [
    ...DOWNLOADS.map((c) => ({
      name: `problem: ${c.name} shows "${c.kind}" and try-again recovers`,
      parallel: true,
      allowFailedLoads: true,
      run: (t) => download(t, c),
    })),
    { name: 'problem: WebGL switched off shows "webgl"', parallel: true, run: webglOff },
    { name: 'problem: WebGL refused to the game canvas shows "webgl"', parallel: true, run: webglRefusedToTheGame },
    { name: 'problem: no WebAssembly shows "old-browser"', parallel: true, run: oldBrowser },
    ...STORAGE.map((c) => ({ name: `problem: ${c.name}: the game plays on`, parallel: true, run: (t) => storageRefused(t, c) })),
    { name: 'problem: a full storage: one warning and the game plays on', parallel: true, run: storageFull },
    { name: 'problem: IndexedDB that answers late: no warning, and the save lands', parallel: true, run: storageLate },
    { name: 'problem: a slow download shows the loading screen, then the game', parallel: true, run: slowDownload },
  ];
}
