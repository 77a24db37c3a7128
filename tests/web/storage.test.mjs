// Damaged settings storage heals: whatever is wrong in IndexedDB (records of a kind the store does
// not take, a settings file of garbage, a store that cannot be read, a store the browser cleared)
// gives one warning, the good settings stay, the launch's own save reaches IndexedDB again and the
// next launch restores it without a word. The damage is planted in IndexedDB directly, from a page
// of the site that does not use the store, between a first launch that made the store and the next.
// A store cleared while the game runs, and a save whose transaction gives up late, are told once
// too, and the next save lands.
import { Failure, canvasPixels, centre, check, learn, openLive, openTestMode, pagePoint, sleep } from './lib.mjs';

const SETTINGS = '/persist/settings.txt';
const HEADER = '# booboo-clinic settings 1';
// Every launch sets the game's run flags false, so a key the game does not know is what shows
// that an old file was kept.
const GOOD = `${HEADER}\nKeep Me=true\nLevel2=true\nLevel3=false\nView Scale=false\n`;
const GOOD_AFTER_LAUNCH = `${HEADER}\nKeep Me=true\nLevel2=false\nLevel3=false\nView Scale=false\n`;
const DEFAULTS = `${HEADER}\nLevel2=false\nLevel3=false\nView Scale=false\n`;
const GARBAGE = '\u00ff\u00fe settings?\nLevel2=maybe\n';
const FILE = 0o100644;
const GOOD_FILE = { mode: FILE, text: GOOD };

// ---------- in the page ----------

// All of IndexedDB's settings store as plain values, or null when there is none; it opens the
// store at whatever version it has and never makes one.
function readStore() {
  return new Promise((resolve) => {
    const request = indexedDB.open('/persist');
    request.onupgradeneeded = () => request.transaction.abort();
    request.onerror = (event) => {
      event.preventDefault();
      resolve(null);
    };
    request.onsuccess = () => {
      const db = request.result;
      const out = { version: db.version, stores: [...db.objectStoreNames], index: false, records: {} };
      const done = () => {
        db.close();
        resolve(out);
      };
      if (!out.stores.includes('FILE_DATA')) return done();
      const store = db.transaction('FILE_DATA').objectStore('FILE_DATA');
      out.index = store.indexNames.contains('timestamp');
      const cursor = store.openCursor();
      cursor.onsuccess = () => {
        const c = cursor.result;
        if (!c) return done();
        const v = c.value;
        const bytes = v && ArrayBuffer.isView(v.contents);
        out.records[typeof c.key === 'string' ? c.key : `(key ${JSON.stringify(c.key)})`] = {
          mode: v && typeof v === 'object' ? v.mode : null,
          dated: !!v && v.timestamp instanceof Date,
          text: bytes ? new TextDecoder().decode(v.contents) : null,
        };
        c.continue();
      };
      cursor.onerror = (event) => {
        event.preventDefault();
        done();
      };
    };
  });
}

// Damages the store, one step after another: {put: [[key, record]]} writes records into it,
// {remake: {version, store, index}} makes it again at `version` with one store of that name
// (with or without the timestamp index) holding what FILE_DATA held, {delete: true} deletes it.
// A record is {mode, text, time}: `time` 'text' is a string where a Date goes, 'none' none at all;
// {raw} is stored as it is.
async function damageStore(steps) {
  const done = (request) => new Promise((resolve, reject) => {
    request.onsuccess = () => resolve(request.result);
    request.onerror = (event) => {
      event.preventDefault();
      reject(request.error);
    };
    request.onblocked = () => reject(new Error('another page holds the store open'));
  });
  const record = (spec) => {
    if ('raw' in spec) return spec.raw;
    const value = {};
    if (spec.time === 'text') value.timestamp = 'yesterday';
    else if (spec.time !== 'none') value.timestamp = new Date();
    if ('mode' in spec) value.mode = spec.mode;
    if ('text' in spec) value.contents = new TextEncoder().encode(spec.text);
    return value;
  };
  const inStore = async (db, mode, work) => {
    const transaction = db.transaction('FILE_DATA', mode);
    const result = work(transaction.objectStore('FILE_DATA'));
    await new Promise((resolve, reject) => {
      transaction.oncomplete = resolve;
      transaction.onabort = () => reject(transaction.error);
    });
    return result;
  };
  for (const step of steps) {
    if (step.delete) {
      await done(indexedDB.deleteDatabase('/persist'));
    } else if (step.put) {
      const db = await done(indexedDB.open('/persist'));
      await inStore(db, 'readwrite', (store) => {
        for (const [key, spec] of step.put) store.put(record(spec), key);
      });
      db.close();
    } else if (step.remake) {
      const { version, store, index } = step.remake;
      const old = await done(indexedDB.open('/persist'));
      const held = [];
      if (old.objectStoreNames.contains('FILE_DATA')) {
        await inStore(old, 'readonly', (s) => {
          s.openCursor().onsuccess = (event) => {
            const c = event.target.result;
            if (!c) return;
            held.push([c.key, c.value]);
            c.continue();
          };
        });
      }
      old.close();
      await done(indexedDB.deleteDatabase('/persist'));
      const request = indexedDB.open('/persist', version);
      request.onupgradeneeded = () => {
        const made = request.result.createObjectStore(store);
        if (index) made.createIndex('timestamp', 'timestamp', { unique: false });
        if (store === 'FILE_DATA') for (const [key, value] of held) made.put(value, key);
      };
      (await done(request)).close();
    }
  }
}

// Deletes the store from the running game's page, as the browser does when it clears the site.
function deleteStoreNow() {
  return new Promise((resolve) => {
    const request = indexedDB.deleteDatabase('/persist');
    request.onsuccess = () => resolve('deleted');
    request.onerror = (event) => {
      event.preventDefault();
      resolve(`not deleted: ${request.error}`);
    };
    request.onblocked = () => resolve('blocked: the game holds the store open');
  });
}

function pageView() {
  let file = null;
  try {
    file = Module.FS.readFile('/persist/settings.txt', { encoding: 'utf8' });
  } catch {}
  const problem = document.getElementById('problem');
  return {
    restored: booboo.restoredSettings,
    warnings: booboo.storageWarnings || [],
    file,
    problem: problem.hidden ? null : problem.dataset.problem,
  };
}

// ---------- in the test ----------

// Waits, by polling IndexedDB, until its settings file is `want`; resolves to the whole store.
async function storedSettings(page, want, what) {
  const deadline = Date.now() + 10000;
  for (;;) {
    const store = await page.evaluate(readStore);
    const record = store && store.records[SETTINGS];
    if (record && record.text === want) return store;
    if (Date.now() > deadline) {
      throw new Failure(`${what}: IndexedDB holds ${JSON.stringify(record ? record.text : store)}, not ${JSON.stringify(want)}`);
    }
    await sleep(100);
  }
}

// Every record one IDBFS takes as it is: a path of the folder holding a dated file or folder.
function badRecords(store) {
  return Object.entries(store.records).filter(([key, r]) => !key.startsWith('/persist/') || !r.dated ||
    !(((r.mode & 0o170000) === 0o100000 && r.text !== null) || (r.mode & 0o170000) === 0o040000));
}

// The game's warning lines of one launch.
const warningsOf = (log) => log.events.filter((e) => e.kind === 'warning').map((e) => e.text);

// One launch in `context`: up to its first scene and the save every launch makes reaching
// IndexedDB (`saved`), with what it restored and warned about.
async function launch(t, context, saved) {
  const { page, log } = await openLive(context, t.server.url);
  // the storage notes come before the first scene line, and a failed save after its own
  await log.waitFor('scene: SplashActivity', { timeoutMs: 20000 });
  const store = await storedSettings(page, saved, 'the launch\'s save').catch(async (e) => {
    const warned = await page.evaluate(() => booboo.storageWarnings).catch(() => null);
    throw new Failure(`${e.message}; the game warned ${JSON.stringify(warningsOf(log))}, the page ${JSON.stringify(warned)}`);
  });
  const view = await page.evaluate(pageView);
  check(!view.problem, `the page shows the "${view.problem}" message`);
  check(view.file === saved, `the settings file is ${JSON.stringify(view.file)}, IndexedDB's ${JSON.stringify(saved)}`);
  return { page, log, view, store };
}

function checkWarnings(log, view, want, what) {
  const game = warningsOf(log);
  if (!want) {
    check(game.length === 0 && view.warnings.length === 0,
      `${what}: warnings ${JSON.stringify({ game, page: view.warnings })}`);
    return;
  }
  check(game.length === 1 && want.test(game[0]), `${what}: the game warned ${JSON.stringify(game)}, not once of ${want}`);
  const fromPage = game[0].startsWith('saved settings: ') ? [game[0].slice('saved settings: '.length)] : [];
  check(JSON.stringify(view.warnings) === JSON.stringify(fromPage),
    `${what}: the page warned ${JSON.stringify(view.warnings)} beside the game's ${JSON.stringify(game[0])}`);
}

// A first launch makes the store; the damage goes in while no game runs; the next launch must
// heal it with one warning and save; the one after restores that save without a warning.
async function damaged(t, c) {
  const context = await t.context({ viewport: { width: 480, height: 800 } });
  const first = await launch(t, context, DEFAULTS);
  checkWarnings(first.log, first.view, null, 'a fresh browser');
  await first.page.close();

  // the test mode keeps its settings in memory: its page never opens the store
  const { page: quiet } = await openTestMode(context, t.server.url, 'wait 0.1\n', []);
  await quiet.evaluate(damageStore, c.steps);
  await quiet.close();

  const healed = c.restores === GOOD ? GOOD_AFTER_LAUNCH : DEFAULTS;
  const second = await launch(t, context, healed);
  check(second.view.restored === c.restores,
    `the damaged store restored ${JSON.stringify(second.view.restored)}, not ${JSON.stringify(c.restores)}`);
  checkWarnings(second.log, second.view, c.warning, 'the damaged store');
  const left = badRecords(second.store);
  check(left.length === 0, `records IDBFS cannot take are left: ${JSON.stringify(left)}`);
  check(second.store.version === 21 && second.store.index, `the store is at version ${second.store.version}` +
    `${second.store.index ? '' : ' without its timestamp index'}`);
  for (const key of c.stays || []) check(key in second.store.records, `${key} was dropped`);
  await second.page.close();

  const third = await launch(t, context, healed);
  check(third.view.restored === healed,
    `the next launch restored ${JSON.stringify(third.view.restored)}, not ${JSON.stringify(healed)}`);
  checkWarnings(third.log, third.view, null, 'the next launch');
  await third.page.close();
  const notes = warningsOf(second.log);
  if (notes.length) t.note(notes[0].replace(/^saved settings: /, ''));
}

const MENDED = /^saved settings: dropped \d+ entr(y|ies) and mended \d+ entr(y|ies) \(/;

const CASES = [
  {
    name: 'a link beside the settings',
    steps: [{ put: [[SETTINGS, GOOD_FILE], ['/persist/link', { mode: 0o120777 }]] }],
    restores: GOOD,
    warning: MENDED,
  },
  {
    name: 'a pipe, a device, a mode of 0, no mode, and the settings file its owner may not read',
    steps: [{
      put: [
        [SETTINGS, { mode: 0o100000, text: GOOD }],
        ['/persist/pipe', { mode: 0o010644 }],
        ['/persist/device', { mode: 0o020666, text: 'x' }],
        ['/persist/zero', { mode: 0 }],
        ['/persist/no-mode', { time: 'now' }],
      ],
    }],
    restores: GOOD,
    warning: MENDED,
  },
  {
    name: 'records that are no file of the folder: a number, a path elsewhere, a file in no folder, a word',
    steps: [{
      put: [
        [SETTINGS, GOOD_FILE],
        [7, GOOD_FILE],
        ['/assets/settings.txt', GOOD_FILE],
        ['/persist/gone/settings.txt', GOOD_FILE],
        ['/persist/./settings.txt', GOOD_FILE],
        ['/persist/word', { raw: 'hello' }],
      ],
    }],
    restores: GOOD,
    warning: MENDED,
  },
  {
    name: 'a settings file whose time is a string, a file with no time',
    steps: [{ put: [[SETTINGS, { mode: FILE, text: GOOD, time: 'text' }], ['/persist/notes.txt', { mode: FILE, text: 'hi', time: 'none' }]] }],
    restores: GOOD,
    warning: MENDED,
    stays: ['/persist/notes.txt'],
  },
  {
    name: 'a settings file of garbage',
    steps: [{ put: [[SETTINGS, { mode: FILE, text: GARBAGE }]] }],
    restores: GARBAGE,
    warning: /^settings file damaged, using defaults: \/persist\/settings\.txt$/,
  },
  {
    name: 'a folder where the settings file goes',
    steps: [{ put: [[SETTINGS, { mode: 0o040777 }], [`${SETTINGS}/inside`, GOOD_FILE]] }],
    restores: null,
    warning: MENDED,
  },
  {
    name: 'a store without its records',
    steps: [{ put: [[SETTINGS, GOOD_FILE]] }, { remake: { version: 21, store: 'SOMETHING_ELSE', index: false } }],
    restores: null,
    warning: /^saved settings: the store could not be read/,
  },
  {
    name: 'a store without its timestamp index',
    steps: [{ put: [[SETTINGS, GOOD_FILE]] }, { remake: { version: 21, store: 'FILE_DATA', index: false } }],
    restores: GOOD,
    warning: /^saved settings: the store could not be read/,
  },
  {
    name: 'a store of a later version',
    steps: [{ put: [[SETTINGS, GOOD_FILE]] }, { remake: { version: 22, store: 'FILE_DATA', index: true } }],
    restores: GOOD,
    warning: /^saved settings: the store could not be read/,
  },
  {
    name: 'the store deleted before the launch',
    steps: [{ delete: true }],
    restores: null,
    warning: /^saved settings: the browser cleared them before this visit/,
  },
  {
    // the settings writer's temporary files are the folder's own: nothing to warn about
    name: 'temporary files of the settings writer beside the settings',
    steps: [{ put: [[SETTINGS, GOOD_FILE], [`${SETTINGS}.k3x9Qa`, GOOD_FILE], [`${SETTINGS}.tmp.2`, { mode: FILE, text: '# booboo' }]] }],
    restores: GOOD,
    warning: null,
  },
];

// Presses `point` until the game answers with `pattern`: a screen ignores presses until it
// listens, which on a busy machine comes late.
async function pressUntil(page, log, point, pattern, what) {
  for (let i = 1; i <= 5; ++i) {
    const since = log.mark();
    await page.mouse.move(point.x, point.y);
    await page.mouse.down();
    await page.mouse.up();
    try {
      return await log.waitFor(pattern, { since, timeoutMs: 2000 });
    } catch {}
  }
  throw new Failure(`${what}: no ${pattern}`);
}

// The mouse's way through the game: a finger's first visit sets its run flag, a save the game
// makes while it runs.
async function player(t, page, log) {
  const learnContext = await t.context();
  const size = await canvasPixels(page);
  const at = async (script, name) =>
    pagePoint(page, centre((await learn(learnContext, t.server.url, size, script)).box(name)));
  const LEVEL = 'wait 4.2\ntap @playButton\nwait 3.2\n';
  return {
    async toLevels() {
      const play = await at('wait 4.2\ndump\n', 'playButton');
      await log.waitFor('scene: MainScreen', { timeoutMs: 20000 });
      await pressUntil(page, log, play, 'scene: LevelScreen', 'play');
    },
    async finger(n) {
      await pressUntil(page, log, await at(`${LEVEL}dump\n`, `legs[${n}]`), `scene: Fingure_${n}`, `finger ${n}`);
    },
    async backToLevels() {
      const button = await at(`${LEVEL}tap @legs[2]\nwait 2.2\ndump\n`, 'levelButton');
      await pressUntil(page, log, button, 'scene: LevelScreen', 'the level button');
    },
  };
}

// From now on (or no longer) every write to IndexedDB is taken and then its transaction gives
// up, as a full disk does when the transaction commits.
function failWritesLate(on) {
  if (!window.lateFailure) {
    window.lateFailure = { on: false };
    for (const [proto, name] of [[IDBObjectStore.prototype, 'put'], [IDBCursor.prototype, 'update']]) {
      const real = proto[name];
      proto[name] = function (...args) {
        const request = real.apply(this, args);
        if (window.lateFailure.on) request.transaction.abort();
        return request;
      };
    }
  }
  window.lateFailure.on = on;
}

async function clearedWhileRunning(t) {
  const context = await t.context({ viewport: { width: 480, height: 800 } });
  const { page, log } = await launch(t, context, DEFAULTS);
  const deleted = await page.evaluate(deleteStoreNow);
  check(deleted === 'deleted', `the store was ${deleted}`);
  await log.waitFor(/warning: saved settings: the browser cleared them during this visit/, { timeoutMs: 5000 });
  // the settings in memory go back at once, and the next save follows them
  await storedSettings(page, DEFAULTS, 'after the store was cleared');
  const play = await player(t, page, log);
  await play.toLevels();
  await play.finger(2);
  const saved = `${HEADER}\nLevel2=true\nLevel3=false\nView Scale=false\n`;
  await storedSettings(page, saved, 'the save after the store was cleared');
  checkWarnings(log, await page.evaluate(pageView), /^saved settings: the browser cleared them during this visit/,
    'the store cleared while the game ran');
  await page.close();

  const next = await launch(t, context, DEFAULTS);
  check(next.view.restored === saved, `the next launch restored ${JSON.stringify(next.view.restored)}, not ${JSON.stringify(saved)}`);
  checkWarnings(next.log, next.view, null, 'the next launch');
}

async function saveFailsLate(t) {
  const context = await t.context({ viewport: { width: 480, height: 800 } });
  const { page, log } = await launch(t, context, DEFAULTS);
  const play = await player(t, page, log);
  await play.toLevels();
  await page.evaluate(failWritesLate, true);
  await play.finger(2);
  await log.waitFor('warning: settings are kept for this visit only', { timeoutMs: 5000 });
  await page.evaluate(failWritesLate, false);
  await storedSettings(page, DEFAULTS, 'the failed save');
  await play.backToLevels();
  await play.finger(3);
  const saved = `${HEADER}\nLevel2=true\nLevel3=true\nView Scale=false\n`;
  await storedSettings(page, saved, 'the save after the failed one');
  checkWarnings(log, await page.evaluate(pageView), /^settings are kept for this visit only/, 'a save that failed late');
}

export async function tests() {
  return [
    ...CASES.map((c) => ({ name: `storage: ${c.name}`, parallel: true, run: (t) => damaged(t, c) })),
    { name: 'storage: the store cleared while the game runs, then a save', run: clearedWhileRunning },
    { name: 'storage: a save that fails late gives one warning, and the next save lands', run: saveFailsLate },
  ];
}
