// The page's copy of the settings folder to and from IndexedDB (web/page.js) run without a
// browser, against an in-memory store that answers as late as a test wants and fails where it
// says: what is read into the folder at the start, what each save leaves in the store, and what
// a slow, refusing or cleared store gets. The storage tests see the same code on the three
// browsers' own IndexedDB. Run once: the file is the same whichever engine loads it.
import { check } from './lib.mjs';
import { load, until } from './page.test.mjs';

const later = (fn) => setImmediate(fn);
const same = (a, b) => JSON.stringify(a) === JSON.stringify(b);

// ---------- an IndexedDB of stores of records by key ----------

class StandInStore {
  constructor() {
    this.records = new Map();
    this.indexes = new Map();
    this.keyPath = null;
    this.autoIncrement = false;
  }
}

class StandInTransaction {
  constructor(idb, data, mode) {
    this.idb = idb;
    this.data = data;
    this.mode = mode;
    this.writes = [];
    this.error = null;
    this.pending = 0;
    this.over = false;
    later(() => this.finish());
  }
  objectStore(name) {
    const store = this.data.stores.get(name);
    if (!store) throw Object.assign(new Error('no store ' + name), { name: 'NotFoundError' });
    const tx = this;
    return {
      keyPath: store.keyPath,
      autoIncrement: store.autoIncrement,
      indexNames: { contains: (n) => store.indexes.has(n) },
      index: (n) => {
        if (!store.indexes.has(n)) throw Object.assign(new Error('no index ' + n), { name: 'NotFoundError' });
        return { keyPath: store.indexes.get(n) };
      },
      createIndex: (n, keyPath) => store.indexes.set(n, keyPath),
      put: (value, key) => {
        if (key === tx.idb.throwOnPut) throw Object.assign(new Error('disk full'), { name: 'QuotaExceededError' });
        tx.write(() => store.records.set(key, value));
        if (key === tx.idb.failingPut) tx.failLater(Object.assign(new Error('refused'), { name: 'ConstraintError' }));
      },
      delete: (key) => tx.write(() => store.records.delete(key)),
      openCursor: () => tx.cursor(store),
    };
  }
  write(change) {
    if (this.mode === 'readonly') throw Object.assign(new Error('read only'), { name: 'ReadOnlyError' });
    this.writes.push(change);
  }
  // each step of a cursor is an answer of its own, as in a browser
  cursor(store) {
    const request = { result: null };
    const keys = [...store.records.keys()].sort();
    let at = 0;
    const tx = this;
    const step = () => {
      tx.pending += 1;
      later(() => {
        tx.pending -= 1;
        if (at < keys.length && keys[at] === tx.idb.unreadable) {
          request.error = Object.assign(new Error('cannot be read back'), { name: 'DataError' });
          request.onerror(tx.idb.errorEvent());
          return;
        }
        if (at >= keys.length) {
          request.result = null;
        } else {
          const key = keys[at++];
          request.result = {
            primaryKey: key,
            value: store.records.get(key),
            continue: step,
            delete: () => tx.write(() => store.records.delete(key)),
            update: (value) => tx.write(() => store.records.set(key, value)),
          };
        }
        request.onsuccess();
        tx.finish();
      });
    };
    step();
    return request;
  }
  // a request that fails after it was made: the transaction aborts unless the page prevents it
  failLater(error) {
    this.pending += 1;
    later(() => {
      this.pending -= 1;
      const event = { target: { error }, prevented: false, preventDefault() { event.prevented = true; } };
      if (this.onerror) this.onerror(event);
      if (!event.prevented && !this.over) {
        this.over = true;
        this.error = error;
        if (this.onabort) this.onabort();
        return;
      }
      this.finish();
    });
  }
  abort() {
    if (this.over) throw Object.assign(new Error('over'), { name: 'InvalidStateError' });
    this.over = true;
    later(() => this.onabort && this.onabort());
  }
  finish() {
    if (this.over || this.pending) return;
    this.over = true;
    if (this.writes.length && this.idb.failWrites) {
      this.error = this.idb.failWrites;
      if (this.onabort) this.onabort();
      return;
    }
    for (const change of this.writes) change();
    if (this.writes.length) this.idb.commits += 1;
    if (this.oncomplete) this.oncomplete();
  }
}

class StandInIndexedDB {
  constructor() {
    this.dbs = new Map();  // name -> {version, stores}
    this.connections = [];
    this.commits = 0;
    this.failWrites = null;
    this.throwOnPut = null;  // a key whose put throws at once
    this.failingPut = null;  // a key whose put fails a moment later
    this.unreadable = null;  // a key whose record cannot be read back
    this.refuse = null;     // an error every open gets
    this.unprevented = 0;   // error events the page left to the browser's console
    this.failedOpens = 0;   // how many opens fail before they work
    this.hold = null;       // opens wait for this promise
  }
  open(name, version) {
    const request = { result: null, error: null, transaction: null };
    const answer = () => {
      if (this.refuse || this.failedOpens > 0) {
        this.failedOpens -= 1;
        request.error = this.refuse || Object.assign(new Error('the disk is odd'), { name: 'UnknownError' });
        request.onerror(this.errorEvent());
        return;
      }
      const had = this.dbs.get(name);
      const oldVersion = had ? had.version : 0;
      const wanted = version === undefined ? Math.max(oldVersion, 1) : version;
      if (wanted < oldVersion) {
        request.error = Object.assign(new Error('a later version'), { name: 'VersionError' });
        request.onerror(this.errorEvent());
        return;
      }
      const data = had || { version: 0, stores: new Map() };
      const connection = this.connect(name, data);
      request.result = connection;
      if (wanted > oldVersion) {
        let aborted = false;
        request.transaction = {
          objectStore: (n) => new StandInTransaction(this, data, 'versionchange').objectStore(n),
          abort: () => { aborted = true; },
        };
        request.onupgradeneeded({ oldVersion, newVersion: wanted });
        if (aborted) {
          request.error = Object.assign(new Error('aborted'), { name: 'AbortError' });
          request.onerror(this.errorEvent());
          return;
        }
        data.version = wanted;
        this.dbs.set(name, data);
      }
      request.onsuccess();
    };
    later(() => (this.hold ? this.hold.then(answer) : answer()));
    return request;
  }
  errorEvent() {
    const event = { prevented: false, preventDefault() { event.prevented = true; } };
    later(() => { if (!event.prevented) this.unprevented += 1; });
    return event;
  }
  connect(name, data) {
    const idb = this;
    const connection = {
      name,
      closed: false,
      objectStoreNames: { contains: (n) => data.stores.has(n) },
      createObjectStore: (n) => {
        data.stores.set(n, new StandInStore());
        return new StandInTransaction(idb, data, 'versionchange').objectStore(n);
      },
      transaction: (names, mode) => {
        if (connection.closed) throw Object.assign(new Error('closed'), { name: 'InvalidStateError' });
        return new StandInTransaction(idb, data, mode);
      },
      close: () => { connection.closed = true; },
    };
    this.connections.push(connection);
    return connection;
  }
  deleteDatabase(name) {
    const request = {};
    later(() => {
      for (const c of this.connections) if (!c.closed && c.name === name && c.onversionchange) c.onversionchange({ newVersion: null });
      this.dbs.delete(name);
      if (request.onsuccess) request.onsuccess();
    });
    return request;
  }
  // what the store holds: {key: [mode, text or null]}
  held(name = '/persist') {
    const data = this.dbs.get(name);
    const store = data && data.stores.get('FILE_DATA');
    if (!store) return null;
    return Object.fromEntries([...store.records].sort(([a], [b]) => (a < b ? -1 : 1)).map(([k, v]) => [k, [v.mode, v.contents ? Buffer.from(v.contents).toString() : null]]));
  }
}

// A store as IDBFS leaves it, holding `records` ({key: value}).
function storeOf(records = {}, { version = 21, index = 'timestamp', keyPath = null } = {}) {
  const idb = new StandInIndexedDB();
  const store = new StandInStore();
  store.keyPath = keyPath;
  if (index) store.indexes.set('timestamp', index);
  for (const [k, v] of Object.entries(records)) store.records.set(k, v);
  idb.dbs.set('/persist', { version, stores: new Map([['FILE_DATA', store]]) });
  return idb;
}

// A store at IDBFS's version with no store of records in it.
function withoutRecords() {
  const idb = new StandInIndexedDB();
  idb.dbs.set('/persist', { version: 21, stores: new Map() });
  return idb;
}

const T = new Date(1000);
const fileRecord = (text, mode = 0o100644, timestamp = T) => ({ timestamp, mode, contents: new Uint8Array(Buffer.from(text)) });

// ---------- a folder in memory, as the module's file system keeps it ----------

function standInFS() {
  const nodes = new Map([['/', { dir: true, mode: 0o40777, mtime: T }]]);
  const fail = (what) => { throw Object.assign(new Error(what), { code: 'ENOENT' }); };
  const FS = {
    nodes,
    mounted: [],
    mkdir: (p, mode = 0o40777) => nodes.set(p, { dir: true, mode: 0o40000 | (mode & 0o7777), mtime: new Date(5) }),
    mkdirTree: (p, mode) => FS.mkdir(p, mode),
    mount: (type, opts, p) => FS.mounted.push(p),
    writeFile: (p, data) => {
      if (!nodes.has(p.slice(0, p.lastIndexOf('/')) || '/')) fail('no folder for ' + p);
      nodes.set(p, { dir: false, mode: 0o100644, mtime: new Date(FS.clock += 1000), data: Buffer.from(data) });
    },
    clock: 10000,
    chmod: (p, mode) => { nodes.get(p).mode = mode; },
    utime: (p, a, m) => { nodes.get(p).mtime = new Date(m); },
    readdir: (folder) => ['.', '..', ...[...nodes.keys()].filter((p) => p !== folder && p.slice(0, p.lastIndexOf('/')) === folder)
      .map((p) => p.slice(folder.length + 1))],
    stat: (p) => ({ mode: nodes.get(p).mode, mtime: nodes.get(p).mtime }),
    isDir: (mode) => (mode & 0o170000) === 0o40000,
    isFile: (mode) => (mode & 0o170000) === 0o100000,
    readFile: (p, opts) => {
      const node = nodes.get(p);
      if (!node) fail(p);
      return opts && opts.encoding === 'utf8' ? node.data.toString() : new Uint8Array(node.data);
    },
    analyzePath: (p) => ({ exists: nodes.has(p) }),
    text: (p) => (nodes.has(p) ? nodes.get(p).data.toString() : null),
  };
  return FS;
}

// A page whose module has just started running preRun, with `idb` as its IndexedDB.
function storagePage(idb, { marked = false, heard = true, before = () => {} } = {}) {
  const p = load();
  const FS = standInFS();
  const deps = [];
  const told = [];
  const local = { items: marked ? { 'booboo-settings-stored': '1' } : {} };
  Object.assign(p.window, {
    FS,
    IDBFS: { DB_VERSION: 21 },
    indexedDB: idb,
    addRunDependency: (d) => deps.push('+' + d),
    removeRunDependency: (d) => deps.push('-' + d),
    ccall: (name, result, types, args) => told.push([name, ...args]),
    localStorage: { getItem: (k) => local.items[k] ?? null, setItem: (k, v) => { local.items[k] = String(v); } },
  });
  p.window.Module = { storageHeard: heard };
  before(p.window, FS);
  p.inside.mountStorage();
  const started = () => deps.includes('-booboo-storage');
  const save = (text) => {
    FS.writeFile('/persist/settings.txt', text);
    p.window.Module.persistSettings();
  };
  return Object.assign(p, { FS, deps, told, local, idb, started, save });
}

const storageWarnings = (p) => p.warnings.filter((w) => /^booboo: (settings|saved settings)/.test(w));

const CASES = [
  ['a first visit makes the store as IDBFS does, and each save lands in it, marked as stored', async () => {
    const idb = new StandInIndexedDB();
    const p = storagePage(idb);
    check(same(p.FS.mounted, ['/persist']) && same(p.deps, ['+booboo-storage']), `before an answer: ${p.deps}`);
    await until(p.started);
    const data = idb.dbs.get('/persist');
    check(data && data.version === 21 && data.stores.get('FILE_DATA').indexes.get('timestamp') === 'timestamp', 'the store not made as IDBFS makes it');
    check(p.booboo.restoredSettings === null && storageWarnings(p).length === 0 && p.told.length === 0, `warned ${p.warnings}`);
    check(p.local.items['booboo-settings-stored'] === undefined, 'marked stored before any save');
    // a store that answered in time is not given up later
    await p.advance(20000);
    check(p.told.length === 0 && !p.window.Module.storageProblem, `a prompt store given up: ${JSON.stringify(p.told)}`);
    p.save('volume 2\n');
    await until(() => idb.commits === 1);
    await until(() => p.local.items['booboo-settings-stored'] === '1');
    check(same(idb.held(), { '/persist/settings.txt': [0o100644, 'volume 2\n'] }), `held ${JSON.stringify(idb.held())}`);
    // a save while one is on its way follows it; an unchanged file is not written again
    p.save('volume 3\n');
    await new Promise((resolve) => setImmediate(resolve));  // the copy of volume 3 is on its way
    p.save('volume 4\n');
    await until(() => idb.commits === 3);
    check(same(idb.held(), { '/persist/settings.txt': [0o100644, 'volume 4\n'] }), `held ${JSON.stringify(idb.held())}`);
    p.window.Module.persistSettings();
    p.FS.mkdir('/persist/saves');
    p.window.Module.persistSettings();
    await until(() => idb.commits === 4);
    check(same(idb.held(), { '/persist/saves': [0o40777, null], '/persist/settings.txt': [0o100644, 'volume 4\n'] }), `held ${JSON.stringify(idb.held())}`);
    p.FS.nodes.delete('/persist/saves');
    p.window.Module.persistSettings();
    await until(() => idb.commits === 5);
    check(same(Object.keys(idb.held()), ['/persist/settings.txt']), 'a folder removed stayed in the store');
  }],
  ['the saved settings come back into the folder with their mode and time, and nothing is said', async () => {
    const idb = storeOf({ '/persist/settings.txt': fileRecord('volume 1\n', 0o100600), '/persist/saves': { timestamp: T, mode: 0o40700 },
      '/persist/saves/a': fileRecord('a') });
    const p = storagePage(idb);
    await until(p.started);
    check(p.booboo.restoredSettings === 'volume 1\n' && p.FS.text('/persist/saves/a') === 'a', `restored ${p.booboo.restoredSettings}`);
    // settings found in the store: it holds them, so one found empty later was cleared
    check(p.local.items['booboo-settings-stored'] === '1', 'the store holding settings was not marked');
    const node = p.FS.nodes.get('/persist/settings.txt');
    check(node.mode === 0o100600 && node.mtime.getTime() === 1000 && p.FS.nodes.get('/persist/saves').mode === 0o40700, 'mode or time lost');
    check(storageWarnings(p).length === 0 && p.told.length === 0 && idb.commits === 0, `said ${p.warnings}, wrote ${idb.commits}`);
    // nothing changed: a save writes nothing
    p.window.Module.persistSettings();
    await until(() => !p.inside.storage.busy);
    check(idb.commits === 0, `an unchanged folder was written ${idb.commits} times`);
  }],
  ['damaged records are dropped or mended in the store too, told once', async () => {
    const idb = storeOf({ '/persist/settings.txt': fileRecord('volume 1\n', 0o100400), '/persist/link': { timestamp: T, mode: 0o120777 } });
    const p = storagePage(idb);
    await until(p.started);
    const line = 'dropped 1 entry and mended 1 entry (/persist/link: a link; /persist/settings.txt: mode 0o100400)';
    check(same(p.booboo.storageWarnings, [line]) && same(p.told, [['booboo_web_storage_damaged', line]]), `told ${JSON.stringify(p.told)}`);
    check(same(idb.held(), { '/persist/settings.txt': [0o100644, 'volume 1\n'] }) && p.booboo.restoredSettings === 'volume 1\n',
      `held ${JSON.stringify(idb.held())}`);
  }],
  ['a store IDBFS cannot use is made afresh from what could be read in it', async () => {
    const settings = () => ({ '/persist/settings.txt': fileRecord('v\n') });
    for (const [idb, why, kept] of [[storeOf(settings(), { index: false }), 'it has no timestamp index', 1],
      [storeOf(settings(), { index: 'time' }), 'it has no timestamp index', 1],
      [storeOf(settings(), { version: 22 }), 'VersionError: a later version', 1],
      [withoutRecords(), 'it has no FILE_DATA', 0]]) {
      const p = storagePage(idb);
      await until(p.started);
      const line = `the store could not be read (${why}), so it was made afresh keeping ${kept} ${kept === 1 ? 'entry' : 'entries'} of it`;
      check(same(p.booboo.storageWarnings, [line]), `${why}: ${JSON.stringify(p.booboo.storageWarnings)}`);
      check(idb.unprevented === 0, `${why}: an error left to the console`);
      check(p.booboo.restoredSettings === (kept ? 'v\n' : null) && same(idb.held(), kept ? { '/persist/settings.txt': [0o100644, 'v\n'] } : {}) &&
        idb.dbs.get('/persist').version === 21 && idb.dbs.get('/persist').stores.get('FILE_DATA').indexes.has('timestamp'),
      `${why}: held ${JSON.stringify(idb.held())}`);
    }
  }],
  ['a store found empty after a save reached it was cleared by the browser, and the game is told', async () => {
    const p = storagePage(new StandInIndexedDB(), { marked: true });
    await until(p.started);
    const line = 'the browser cleared them before this visit; the game starts from its defaults';
    check(same(p.booboo.storageWarnings, [line]), `said ${JSON.stringify(p.booboo.storageWarnings)}`);
  }],
  ['the store cleared while the game runs is saved again at once', async () => {
    const idb = storeOf({ '/persist/settings.txt': fileRecord('volume 1\n') });
    const p = storagePage(idb);
    await until(p.started);
    const commits = idb.commits;
    idb.deleteDatabase('/persist');
    await until(() => idb.commits > commits);
    check(same(idb.held(), { '/persist/settings.txt': [0o100644, 'volume 1\n'] }), `held ${JSON.stringify(idb.held())}`);
    check(same(p.booboo.storageWarnings, ['the browser cleared them during this visit; they are saved again']), `said ${p.booboo.storageWarnings}`);
    // closed by the browser: the next save opens it again
    const old = p.inside.storage.db;
    old.onclose();
    await until(() => p.inside.storage.db && p.inside.storage.db !== old);
    check(p.booboo.storageWarnings.length === 2, 'a closed store was not told');
  }],
  ['a store that refuses or fails: the settings stay in memory, one warning, the game told', async () => {
    const refused = new StandInIndexedDB();
    refused.refuse = Object.assign(new Error('no access'), { name: 'SecurityError' });
    const p = storagePage(refused);
    await until(p.started);
    check(p.window.Module.storageProblem === 'IndexedDB refused: SecurityError: no access' && refused.unprevented === 0,
      `problem ${p.window.Module.storageProblem}`);
    const full = storeOf({ '/persist/link': { timestamp: T, mode: 0o120777 } });
    full.failWrites = Object.assign(new Error('full'), { name: 'QuotaExceededError' });
    const q = storagePage(full);
    await until(q.started);
    check(q.window.Module.storageProblem === 'IndexedDB refused: QuotaExceededError: full', `full: ${q.window.Module.storageProblem}`);
    check(q.idb.connections.every((c) => c.closed), 'a store that cannot be used was left open');
    // a save that fails later is told to the game, and the next one tries again
    const late = new StandInIndexedDB();
    const r = storagePage(late);
    await until(r.started);
    late.failWrites = Object.assign(new Error('full'), { name: 'QuotaExceededError' });
    r.save('a\n');
    await until(() => r.told.length === 1);
    check(same(r.told, [['booboo_web_storage_failed', 'QuotaExceededError: full']]), `told ${JSON.stringify(r.told)}`);
    late.failWrites = null;
    r.save('b\n');
    await until(() => late.commits === 1);
    check(same(late.held(), { '/persist/settings.txt': [0o100644, 'b\n'] }), 'the next save did not land');
    // a write that fails a moment later fails the copy, and none of it is kept
    late.failingPut = '/persist/late.txt';
    r.FS.writeFile('/persist/late.txt', 'late');
    r.save('b2\n');
    await until(() => r.told.length === 2);
    check(same(r.told[1], ['booboo_web_storage_failed', 'ConstraintError: refused']) &&
      same(late.held(), { '/persist/settings.txt': [0o100644, 'b\n'] }), `a write that failed later: ${JSON.stringify(late.held())}`);
    late.failingPut = null;
    r.FS.nodes.delete('/persist/late.txt');
    r.save('b\n');
    await until(() => !r.inside.storage.busy);
    // a store that throws halfway through a copy keeps none of it
    late.throwOnPut = '/persist/more.txt';
    r.FS.writeFile('/persist/more.txt', 'more');
    r.save('c\n');
    await until(() => r.told.length === 3);
    check(same(r.told[2], ['booboo_web_storage_failed', 'QuotaExceededError: disk full']) &&
      same(late.held(), { '/persist/settings.txt': [0o100644, 'b\n'] }), `a copy that threw: ${JSON.stringify(late.held())}`);
  }],
  ['a store that answers late: the game starts at four seconds, and the store still gets the saves', async () => {
    const idb = storeOf({ '/persist/settings.txt': fileRecord('old\n') });
    let answer;
    idb.hold = new Promise((resolve) => { answer = resolve; });
    const p = storagePage(idb);
    await p.advance(3999);
    check(!p.started(), 'started before the store had its time');
    await p.advance(1);
    check(p.started() && p.booboo.restoredSettings === null && storageWarnings(p).length === 0, 'not started at four seconds');
    p.save('new\n');
    answer();
    await until(() => idb.commits === 1);
    check(same(idb.held(), { '/persist/settings.txt': [0o100644, 'new\n'] }) && p.told.length === 0, `held ${JSON.stringify(idb.held())}`);
    // one that never answers is given up after the grace time, with one warning
    const never = new StandInIndexedDB();
    never.hold = new Promise(() => {});
    const q = storagePage(never);
    // a drawing context lost meanwhile leaves the store's time alone
    q.booboo.contextChanged('lost');
    await q.advance(4000);
    check(q.started(), 'the game did not start at four seconds');
    await q.advance(9999);
    check(q.told.length === 0, 'given up early');
    await q.advance(1);
    check(same(q.told, [['booboo_web_storage_failed', 'IndexedDB did not answer in time']]) &&
      q.window.Module.storageProblem === 'IndexedDB did not answer in time', `told ${JSON.stringify(q.told)}`);
    // one that answers late with a store it cannot write lets go of it
    const broken = storeOf({ '/persist/link': { timestamp: T, mode: 0o120777 } });
    let open;
    broken.hold = new Promise((resolve) => { open = resolve; });
    broken.failWrites = new Error('full');
    const r = storagePage(broken);
    await r.advance(4000);
    open();
    await until(() => r.told.length === 1);
    check(r.told[0][0] === 'booboo_web_storage_failed' && broken.connections.every((c) => c.closed), `late and broken: ${JSON.stringify(r.told)}`);
    // one that refuses late says so; one that answers after it was given up is let go
    const refusing = new StandInIndexedDB();
    let refuse;
    refusing.hold = new Promise((resolve) => { refuse = resolve; });
    refusing.refuse = Object.assign(new Error('no'), { name: 'SecurityError' });
    const s = storagePage(refusing);
    await s.advance(4000);
    refuse();
    await until(() => s.told.length === 1);
    check(same(s.told, [['booboo_web_storage_failed', 'IndexedDB refused: SecurityError: no']]), `refused late: ${JSON.stringify(s.told)}`);
    const slow = storeOf({});
    let release;
    slow.hold = new Promise((resolve) => { release = resolve; });
    const u = storagePage(slow);
    await u.advance(14000);
    release();
    await until(() => slow.connections.length > 0 && slow.connections.every((c) => c.closed));
    check(u.inside.storage.db === null && u.told.length === 1, 'a store given up was used after all');
  }],
];

const MORE_CASES = [
  ['an older store gets its index, one kept by another key is made afresh, each kept settings file restored', async () => {
    const older = storeOf({ '/persist/settings.txt': fileRecord('v\n') }, { version: 20, index: false });
    const p = storagePage(older);
    await until(p.started);
    check(storageWarnings(p).length === 0 && p.booboo.restoredSettings === 'v\n' && older.dbs.get('/persist').version === 21 &&
      older.dbs.get('/persist').stores.get('FILE_DATA').indexes.get('timestamp') === 'timestamp', `an older store: ${p.warnings}`);
    const keyed = storeOf({ '/persist/settings.txt': fileRecord('v\n') }, { keyPath: 'path' });
    const q = storagePage(keyed);
    await until(q.started);
    check(same(q.booboo.storageWarnings, ['the store could not be read (its records are not kept by path), so it was made afresh keeping 1 entry of it']) &&
      keyed.dbs.get('/persist').stores.get('FILE_DATA').keyPath === null, `keyed: ${q.booboo.storageWarnings}`);
  }],
  ['a store that cannot be opened, nor read for what it held, is made afresh empty', async () => {
    const idb = storeOf({ '/persist/settings.txt': fileRecord('v\n') });
    idb.failedOpens = 2;
    const p = storagePage(idb);
    await until(p.started);
    check(same(p.booboo.storageWarnings, ['the store could not be read (UnknownError: the disk is odd), so it was made afresh keeping 0 entries of it']) &&
      same(idb.held(), {}) && p.booboo.restoredSettings === null && !p.window.Module.storageProblem && idb.unprevented === 0,
    `said ${JSON.stringify(p.booboo.storageWarnings)}, ${idb.unprevented} errors to the console`);
  }],
  ['a record the folder cannot take is left out with a warning, and the rest restored', async () => {
    const idb = storeOf({ '/persist/settings.txt': fileRecord('v\n'), '/persist/bad': fileRecord('x') });
    const p = storagePage(idb, { before: (window, FS) => {
      const write = FS.writeFile;
      FS.writeFile = (path, ...rest) => { if (path === '/persist/bad') throw new Error('EIO'); return write(path, ...rest); };
    } });
    await until(p.started);
    check(p.warnings.includes('booboo: could not restore /persist/bad: Error: EIO') && p.booboo.restoredSettings === 'v\n' &&
      !p.FS.nodes.has('/persist/bad'), `warned ${JSON.stringify(p.warnings)}`);
  }],
  ['a record that cannot be read back: the store is made afresh with the records before it', async () => {
    const idb = storeOf({ '/persist/a.txt': fileRecord('a'), '/persist/b.txt': fileRecord('b'), '/persist/settings.txt': fileRecord('v\n') });
    idb.unreadable = '/persist/b.txt';
    const p = storagePage(idb);
    await until(p.started);
    check(same(p.booboo.storageWarnings, ['the store could not be read (a record could not be read: DataError: cannot be read back), so it was made afresh keeping 1 entry of it']) &&
      same(idb.held(), { '/persist/a.txt': [0o100644, 'a'] }) && p.booboo.restoredSettings === null && idb.unprevented === 0,
    `said ${JSON.stringify(p.booboo.storageWarnings)}`);
  }],
  ['what the game is told before it listens waits for it', async () => {
    const idb = storeOf({ '/persist/link': { timestamp: T, mode: 0o120777 } });
    const p = storagePage(idb, { heard: false });
    await until(p.started);
    check(p.told.length === 0 && same(p.window.Module.storageNotes, [['booboo_web_storage_damaged', 'dropped 1 entry and mended 0 entries (/persist/link: a link)']]),
      `notes ${JSON.stringify(p.window.Module.storageNotes)}`);
  }],
  ['an IndexedDB that throws when touched or when the folder is mounted: memory only, said once', async () => {
    const p = storagePage(null, { before: (window) => Object.defineProperty(window, 'indexedDB', { get() { throw new Error('denied'); } }) });
    check(p.deps.length === 0 && p.window.Module.storageProblem === 'this browser offers no IndexedDB here', `touched: ${p.window.Module.storageProblem}`);
    const q = storagePage(new StandInIndexedDB(), { before: (window, FS) => { FS.mount = () => { throw new Error('no mount'); }; } });
    check(q.started() && q.window.Module.storageProblem === 'IndexedDB failed: Error: no mount', `mount: ${q.window.Module.storageProblem}`);
    check(same(storageWarnings(q), ['booboo: settings are kept in memory only: IndexedDB failed: Error: no mount']), `said ${storageWarnings(q)}`);
  }],
  ['a connection that went away unsaid is opened again for the save; one asked to let go for an upgrade is not a clearing', async () => {
    const idb = new StandInIndexedDB();
    const p = storagePage(idb);
    await until(p.started);
    const first = p.inside.storage.db;
    first.closed = true;
    p.save('a\n');
    await until(() => idb.commits === 1);
    check(p.inside.storage.db !== first && same(idb.held(), { '/persist/settings.txt': [0o100644, 'a\n'] }) && p.told.length === 0,
      `after a closed connection: ${JSON.stringify(p.told)}`);
    // a connection the store was taken from is opened again too; any other failure is told at once
    const missing = p.inside.storage.db;
    missing.transaction = () => { throw Object.assign(new Error('no store'), { name: 'NotFoundError' }); };
    p.save('a2\n');
    await until(() => idb.commits === 2);
    check(p.inside.storage.db !== missing && missing.closed && p.told.length === 0, `after a missing store: ${JSON.stringify(p.told)}`);
    const odd = p.inside.storage.db;
    const transaction = odd.transaction;
    odd.transaction = (...a) => { odd.transaction = transaction; throw new TypeError('odd'); };
    p.save('a3\n');
    await until(() => p.told.length === 1);
    check(same(p.told, [['booboo_web_storage_failed', 'TypeError: odd']]) && p.inside.storage.db === odd && idb.commits === 2,
      `an odd failure: ${JSON.stringify(p.told)}`);
    const second = p.inside.storage.db;
    second.onversionchange({ newVersion: 22 });
    check(second.closed && p.inside.storage.db === null && p.booboo.storageWarnings.length === 0, 'an upgrade was taken for a clearing');
    p.save('b\n');
    await until(() => idb.commits === 3);
    check(same(idb.held(), { '/persist/settings.txt': [0o100644, 'b\n'] }), 'the save after an upgrade did not land');
  }],
];

export async function tests() {
  return [...CASES, ...MORE_CASES].map(([what, run]) => ({ name: `page storage: ${what}`, engines: ['chromium'], parallel: true, run }));
}
