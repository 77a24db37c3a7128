// The page's own rules (web/page.js) read without a browser, against a small stand-in for the
// document: the 3:5 box and its centring, the progress bar, the screens and the first problem,
// the lost-context screens, the checks of build.json's file list and of each stored record, the
// one line about damaged saves, and the one automatic reload. The live tests see the same page in
// the three browsers, where these cases are slow or impossible to set up. Run once: the file is
// the same whichever engine loads it.
import fs from 'node:fs';
import path from 'node:path';
import vm from 'node:vm';
import { REPO, check } from './lib.mjs';

const PAGE_JS = path.join(REPO, 'web/page.js');

// What the tests reach inside the page's closure: its functions, handed out at its end. The page
// itself is run as it is; only this line is added after it.
const INSIDE = ['fitCanvas', 'setProgress', 'validAssetIndex', 'checkRecord', 'checkRecords',
  'damageAtStart', 'abortKind', 'oneLine', 'isExit', 'describe', 'showProblem', 'fetchOrProblem',
  'versioned', 'gameArguments', 'modeName', 'reloadOnce', 'takeReloadNote', 'Problem',
  'fetchBuild', 'fetchPackage', 'otherBuildOrDamaged', 'sameBuildAs', 'stampOf', 'recordingStrip',
  'mountStorage', 'storage'];

class Element {
  constructor(id) {
    this.id = id;
    this.hidden = false;
    this.dataset = {};
    this.style = {};
    this.attributes = {};
    this.listeners = {};
    this.textContent = '';
    this.classes = new Set();
    this.classList = { add: (c) => this.classes.add(c), remove: (c) => this.classes.delete(c),
      contains: (c) => this.classes.has(c) };
    this.rect = { top: 0, left: 0, width: 0, height: 0 };
  }
  setAttribute(name, value) { this.attributes[name] = String(value); }
  removeAttribute(name) { delete this.attributes[name]; delete this.dataset[name.replace(/^data-/, '')]; }
  getAttribute(name) { return name in this.attributes ? this.attributes[name] : null; }
  addEventListener(kind, listener) { (this.listeners[kind] = this.listeners[kind] || []).push(listener); }
  appendChild(child) { return child; }
  getBoundingClientRect() { return this.rect; }
  click() { for (const listener of this.listeners.click || []) listener({ preventDefault() {} }); }
}

// A page in a window of `width` x `height` with `insets` of safe area; `search`, `hash`,
// `test` (window.BOOBOO_TEST), `session` (sessionStorage contents, or null for none) and `now`.
export function load({ width = 600, height = 1000, insets = {}, ratio = 1, search = '', hash = '', test,
  session = {}, now = 1e6, fetch, navigator = {}, href = 'http://127.0.0.1/', matchMedia, images = [], extra = {},
  resources = () => [], navigation = [], icon = null, prepare = () => {}, readyState = 'complete', fonts, startAt = 0 } = {}) {
  const elements = new Map();
  const element = (id) => {
    if (!elements.has(id)) elements.set(id, new Element(id));
    return elements.get(id);
  };
  // timers on a clock of the page's own, moved on by advance(ms)
  const timers = [];
  const clock = { now: startAt };
  const warnings = [];
  const logged = [];
  const listeners = { window: {}, document: {} };
  const listen = (where) => (kind, fn) => { (listeners[where][kind] = listeners[where][kind] || []).push(fn); };
  const reloads = [];
  const sessionStore = session && {
    items: { ...session },
    getItem(key) { return key in this.items ? this.items[key] : null; },
    setItem(key, value) { this.items[key] = String(value); },
  };
  const documentElement = element('html');
  const document = {
    documentElement,
    body: Object.assign(element('body'), { children: [], appendChild(child) { this.children.push(child); return child; } }),
    readyState,
    fonts,
    getElementById: element,
    createElement: () => new Element(null),
    querySelectorAll: (what) => (what === 'img' ? images : []),
    querySelector: (what) => (what === 'link[rel="icon"]' ? icon : null),
    addEventListener: listen('document'),
  };
  const pad = (side) => (side in insets ? insets[side] + 'px' : '0px');
  const window = {
    innerWidth: width,
    innerHeight: height,
    devicePixelRatio: ratio,
    document,
    location: { search, hash, protocol: new URL(href).protocol, href, reload: () => reloads.push(1) },
    navigator,
    console: { warn: (...a) => warnings.push(a.join(' ')), error: (...a) => warnings.push(a.join(' ')), log: (...a) => logged.push(a.join(' ')) },
    getComputedStyle: () => ({ paddingTop: pad('top'), paddingRight: pad('right'), paddingBottom: pad('bottom'),
      paddingLeft: pad('left'), getPropertyValue: () => '' }),
    setTimeout: (fn, ms = 0) => timers.push({ fn, ms, at: clock.now + Math.max(0, ms), id: timers.length + 1 }),
    clearTimeout: (id) => { const timer = timers[id - 1]; if (timer) timer.cleared = true; },
    requestAnimationFrame: (fn) => listen('window')('frame', fn),
    performance: { now: () => clock.now, getEntriesByType: (type) => (type === 'resource' ? resources(clock.now) : type === 'navigation' ? navigation : []) },
    addEventListener: listen('window'),
    Date: new Proxy(Date, { get: (target, key) => (key === 'now' ? () => now : Reflect.get(target, key)) }),
    JSON, Math, Object, Array, String, Number, Promise, Error, TypeError, Set, Map, URL,
    URLSearchParams, ArrayBuffer, Uint8Array, Int8Array, Uint16Array, WebAssembly,
    fetch: fetch || (() => new Promise(() => {})),
  };
  if (sessionStore) window.sessionStorage = sessionStore;
  if (matchMedia) window.matchMedia = matchMedia;
  Object.assign(window, extra);
  if (test) window.BOOBOO_TEST = test;
  window.window = window;
  prepare(element, window);
  const source = fs.readFileSync(PAGE_JS, 'utf8');
  const end = source.lastIndexOf('})();');
  check(end > 0, 'page.js does not end its closure as expected');
  const exposed = source.slice(0, end) + `  window.inside = { ${INSIDE.join(', ')} };\n` + source.slice(end);
  vm.runInNewContext(exposed, window, { filename: PAGE_JS });
  // runs the timers due within `ms`, in time order, letting the promises settle after each
  const advance = async (ms) => {
    const until = clock.now + ms;
    for (;;) {
      await settle();
      const due = timers.filter((t) => !t.done && !t.cleared && t.at <= until).sort((a, b) => a.at - b.at || a.id - b.id)[0];
      if (!due) break;
      clock.now = due.at;
      due.done = true;
      due.fn();
    }
    clock.now = until;
    await settle();
  };
  const fire = (where, kind, event = {}) => {
    let prevented = 0;
    const e = { preventDefault: () => { prevented += 1; }, ...event };
    for (const fn of listeners[where][kind] || []) fn(e);
    return prevented;
  };
  return { window, booboo: window.booboo, inside: window.inside, element, timers, warnings, reloads,
    sessionStore, canvas: element('canvas'), clock, advance, fire, listeners, logged };
}

const same = (a, b) => JSON.stringify(a) === JSON.stringify(b);
export const settle = async () => { for (let i = 0; i < 5; ++i) await new Promise((resolve) => setImmediate(resolve)); };
// the marker that the page got past a moment: `done()` holds (hashing runs off the thread)
export const until = async (done) => {
  for (let i = 0; i < 400 && !done(); ++i) await new Promise((resolve) => setTimeout(resolve, 5));
  check(done(), () => `the page did not get there: ${done}`);
};

// [window, insets, ratio, {cssWidth, cssHeight, left, top}, [buffer width, height]]
const LAYOUTS = [
  [[600, 1000], {}, 1, { cssWidth: 600, cssHeight: 1000, left: 0, top: 0 }, [600, 1000]],
  // wide: centred across, the spare pixel on the right
  [[1001, 500], {}, 1, { cssWidth: 300, cssHeight: 500, left: 350, top: 0 }, [300, 500]],
  // tall: centred down, the spare pixels below
  [[301, 1000], {}, 2, { cssWidth: 300, cssHeight: 500, left: 0, top: 250 }, [600, 1000]],
  // whole CSS pixels only, both ways
  [[320, 568], {}, 1, { cssWidth: 318, cssHeight: 530, left: 1, top: 19 }, [318, 530]],
  // the safe area is kept clear on each side
  [[420, 800], { top: 40, bottom: 20, left: 10, right: 21 }, 1.5,
    { cssWidth: 387, cssHeight: 645, left: 11, top: 87 }, [581, 968]],
  // a window too small for a unit still gets a 3x5 box, in its corner
  [[2, 3], {}, 1, { cssWidth: 3, cssHeight: 5, left: -1, top: -1 }, [3, 5]],
  [[0, 0], { top: 4, left: 4 }, 1, { cssWidth: 3, cssHeight: 5, left: 2, top: 1 }, [3, 5]],
  // a drawing buffer of at least one pixel, however small the ratio
  [[3, 5], {}, 0.05, { cssWidth: 3, cssHeight: 5, left: 0, top: 0 }, [1, 1]],
];

const CASES = [
  ['the canvas is the largest centred 3:5 box of whole pixels, its buffer at the pixel ratio', () => {
    for (const [[width, height], insets, ratio, want, buffer] of LAYOUTS) {
      const p = load({ width, height, insets, ratio });
      const got = p.booboo.layout();
      check(same(got, want), `${width}x${height} ${JSON.stringify(insets)}: ${JSON.stringify(got)}, not ${JSON.stringify(want)}`);
      const style = p.canvas.style;
      check(same([style.width, style.height, style.left, style.top],
        [want.cssWidth + 'px', want.cssHeight + 'px', want.left + 'px', want.top + 'px']),
      `${width}x${height}: styled ${JSON.stringify(style)}`);
      check(same([p.canvas.width, p.canvas.height], buffer), `${width}x${height}: buffer ${p.canvas.width}x${p.canvas.height}`);
      check(p.canvas.classes.has('placed'), 'the canvas was not marked placed');
    }
  }],
  ['once the game runs, a new layout leaves the drawing buffer to the game', () => {
    const p = load({ width: 600, height: 1000 });
    p.booboo.started();
    p.window.innerWidth = 300;
    p.inside.fitCanvas();
    check(p.booboo.layout().cssWidth === 300, 'the box did not follow the window');
    check(p.canvas.width === 600 && p.canvas.height === 1000, `the page resized a running game's buffer: ${p.canvas.width}`);
    // a copy: a caller cannot move the canvas by changing it
    p.booboo.layout().left = 99;
    check(p.booboo.layout().left === 0, 'the layout handed out is the page\'s own');
  }],
  ['the progress bar shows tenths of a per cent, kept within 0 and 100', () => {
    const p = load();
    for (const [fraction, percent] of [[0, 0], [0.5, 50], [0.12345, 12.3], [0.99999, 100], [1, 100], [1.7, 100], [-0.2, 0]]) {
      p.inside.setProgress(fraction);
      const fill = p.element('loading-fill').style.width;
      const now = p.element('loading-bar').getAttribute('aria-valuenow');
      check(fill === percent + '%' && now === String(percent), `${fraction}: ${fill}, ${now}, not ${percent}`);
    }
  }],
  ['the first problem is the one shown, by its own message, and an unknown kind is a crash', () => {
    const p = load();
    p.inside.showProblem('nonsense', new Error('first\nsecond'));
    check(p.booboo.state === 'problem' && p.element('html').dataset.state === 'problem', `state ${p.booboo.state}`);
    check(p.element('problem').dataset.problem === 'crash', `shown as ${p.element('problem').dataset.problem}`);
    check(p.element('problem-text').textContent === 'Something went wrong. Please try again.', 'not the crash message');
    check(!p.element('problem').hidden && p.element('loading').hidden && p.element('play-again').hidden,
      'the problem screen is not the one shown');
    check(p.warnings.includes('booboo: showing the "crash" message: Error: first'), `warned ${JSON.stringify(p.warnings)}`);
    p.inside.showProblem('webgl');
    p.booboo.ended(0);
    p.booboo.started();
    check(p.element('problem').dataset.problem === 'crash' && p.booboo.state === 'problem', 'a later call replaced the problem');
    check(p.booboo.endStatus === null && p.booboo.firstFrameMs === null, 'a game that failed was counted as started or ended');
  }],
  ['the module\'s calls: started hides the screens, ended offers play-again, failed names WebGL or a crash', () => {
    const p = load();
    p.booboo.started();
    check(p.booboo.state === 'running' && p.booboo.firstFrameMs === 0, `started: ${p.booboo.state}`);
    check(['loading', 'problem', 'play-again'].every((id) => p.element(id).hidden), 'a screen stayed over the game');
    p.booboo.ended(7);
    check(p.booboo.state === 'ended' && p.booboo.endStatus === 7 && !p.element('play-again').hidden, 'no play-again screen');
    p.booboo.failed('webgl');
    check(p.booboo.state === 'ended', 'a problem after the end replaced the play-again screen');
    for (const [kind, shown] of [['webgl', 'webgl'], ['other', 'crash']]) {
      const q = load();
      q.booboo.failed(kind);
      check(q.element('problem').dataset.problem === shown && same(q.warnings, [`booboo: showing the "${shown}" message`]),
        `failed(${kind}) showed ${q.element('problem').dataset.problem}, warned ${q.warnings}`);
    }
    p.booboo.scriptFinished(3);
    check(p.booboo.done === true && p.booboo.status === 3, 'the script\'s end was not kept');
  }],
  ['a lost context: a calm screen at once, the message after five seconds, counts kept, all gone when restored', async () => {
    const p = load();
    const screen = p.element('context-lost');
    screen.hidden = true;
    check(p.booboo.context.losses === 0 && p.booboo.context.restores === 0 && p.booboo.context.retries === 0,
      `counts before any loss: ${JSON.stringify(p.booboo.context)}`);
    const before = p.timers.length;
    p.booboo.contextChanged('lost');
    check(p.booboo.context.state === 'lost' && p.booboo.context.losses === 1, 'the loss was not counted');
    check(!screen.hidden && p.element('context-card').hidden && !p.element('context-wait').hidden &&
      p.element('html').dataset.context === 'waiting', 'not the waiting screen');
    const timer = p.timers[before];
    check(timer && timer.ms === 5000 && p.timers.length === before + 1, `the message waits ${timer && timer.ms} ms`);
    timer.fn();
    check(!p.element('context-card').hidden && p.element('context-wait').hidden &&
      p.element('html').dataset.context === 'message', 'not the message');
    let asked = 0;
    p.canvas.getContext = () => ({ getExtension: () => ({ restoreContext: () => { asked += 1; } }) });
    p.booboo.contextChanged('refused');
    check(p.booboo.context.state === 'lost' && p.element('html').dataset.context === 'message', 'refused changed the screen');
    p.booboo.contextChanged('restored');
    check(p.booboo.context.state === 'ok' && p.booboo.context.restores === 1 && screen.hidden &&
      !('context' in p.element('html').dataset), 'the restored context left the screen');
    // the button asks through the extension taken after the restore
    p.booboo.contextChanged('lost');
    p.element('context-again').click();
    check(asked === 1 && p.booboo.context.retries === 1 && p.booboo.context.losses === 2, `asked ${asked} times`);
    check(p.element('html').dataset.context === 'waiting' && p.timers[p.timers.length - 1].ms === 5000,
      'asking again did not go back to waiting');
    // a second loss while waiting waits its own five seconds
    const q = load();
    q.canvas.getContext = () => null;
    q.booboo.contextChanged('lost');
    await q.advance(3000);
    q.booboo.contextChanged('lost');
    await q.advance(4999);
    check(q.element('html').dataset.context === 'waiting', 'the first loss\'s wait showed the message');
    await q.advance(1);
    check(q.element('html').dataset.context === 'message', 'the message did not come');
    // restored in time: no message at all
    q.booboo.contextChanged('lost');
    await q.advance(1000);
    q.booboo.contextChanged('restored');
    await q.advance(10000);
    check(!('context' in q.element('html').dataset), 'a message after the context came back');
  }],
  ['build.json\'s file list: plain names inside the package, each start within its end', () => {
    const { validAssetIndex } = load().inside;
    const table = [
      [[['a.png', 0, 10]], 10, true],
      [[['a.png', 0, 0], ['b', 4, 10]], 10, true],
      [[['a.png', 0, 11]], 10, false],
      [[['a.png', 5, 4]], 10, false],
      [[['a.png', -1, 4]], 10, false],
      [[['a.png', 0.5, 4]], 10, false],
      [[['a.png', 0, '4']], 10, false],
      [[['a/b.png', 0, 4]], 10, false],
      [[['a\\b.png', 0, 4]], 10, false],
      [[['.', 0, 4]], 10, false],
      [[['..', 0, 4]], 10, false],
      [[['', 0, 4]], 10, false],
      [[[7, 0, 4]], 10, false],
      [[['a.png', 0]], 10, false],
      [[['a.png', 0, 4, 5]], 10, false],
      [[{ 0: 'a', 1: 0, 2: 1, length: 3 }], 10, false],
      [[], 10, false],
      [null, 10, false],
      [[['a.png', 0, 4], ['b.png', 4, 12]], 10, false],
    ];
    for (const [assets, size, want] of table) {
      check(validAssetIndex(assets, size) === want, `${JSON.stringify(assets)} in ${size}: not ${want}`);
    }
  }],
  ['a stored record is kept, mended or dropped by its path, kind, mode and time', () => {
    const { checkRecord, modeName } = load().inside;
    const t = new Date(5000);
    const bytes = new Uint8Array([1, 2]);
    const file = (mode, extra = {}) => ({ timestamp: t, mode, contents: bytes, ...extra });
    const folders = new Set(['/persist/saves']);
    // [key, value, why or null, mode kept (for a kept one)]
    const table = [
      ['/persist/settings.txt', file(0o100644), null, 0o100644],
      ['/persist/settings.txt', file(0o100600), null, 0o100600],
      ['/persist/saves/a', file(0o100644), null, 0o100644],
      ['/persist/saves', { timestamp: t, mode: 0o40777 }, null, 0o40777],
      ['/persist/saves', { timestamp: t, mode: 0o40700 }, null, 0o40700],
      ['/persist/settings.txt', file(0o100400), 'mode 0o100400', 0o100644],
      ['/persist/settings.txt', file(0o100200), 'mode 0o100200', 0o100644],
      ['/persist/settings.txt', file(0o40755), 'mode 0o40755', 0o100644],
      ['/persist/settings.txt', file(0o1100644), 'mode 0o1100644', 0o100644],
      ['/persist/settings.txt', file(undefined), 'no mode', 0o100644],
      ['/persist/saves', { timestamp: t, mode: 0o40500 }, 'mode 0o40500', 0o40777],
      ['/persist/settings.txt', file(0o100644, { timestamp: null }), 'no usable time', 0o100644],
      ['/persist/settings.txt', file(0o100644, { timestamp: new Date(NaN) }), 'no usable time', 0o100644],
      ['/persist/settings.txt', file(0o100400, { timestamp: 5 }), 'mode 0o100400, no usable time', 0o100644],
      ['/persist/settings.txt', file(0o100644, { contents: new Uint16Array(2) }), 'a file without its bytes'],
      ['/persist/settings.txt', { timestamp: t, mode: 0o100644 }, 'a file without its bytes'],
      ['/persist/settings.txt', { timestamp: t, mode: 0o40777 }, 'a folder where the settings file goes'],
      ['/persist/x', { timestamp: t, mode: 0o120777 }, 'a link'],
      ['/persist/x', { timestamp: t, mode: 0o10644 }, 'a pipe'],
      ['/persist/x', { timestamp: t, mode: 0o20644 }, 'a device'],
      ['/persist/x', { timestamp: t, mode: 0o60644 }, 'a device'],
      ['/persist/x', { timestamp: t, mode: 0o140644 }, 'a socket'],
      ['/persist/x', { timestamp: t, mode: 'x' }, 'an entry without a mode'],
      ['/persist/x', null, 'not an entry'],
      ['/persist/x', 'text', 'not an entry'],
      ['/persist/none/a', file(0o100644), 'in no folder'],
      ['/persist//a', file(0o100644), 'not a plain path'],
      ['/persist/./a', file(0o100644), 'not a plain path'],
      ['/persist/../a', file(0o100644), 'not a plain path'],
      ['/persist/', file(0o100644), 'not a plain path'],
      ['/persisted/a', file(0o100644), 'not in /persist'],
      ['/other/a', file(0o100644), 'not in /persist'],
      [7, file(0o100644), 'not in /persist'],
    ];
    for (const [key, value, why, mode] of table) {
      const got = checkRecord(key, value, folders);
      const name = `${key} ${JSON.stringify(value)}`;
      check((got.why || null) === why, `${name}: "${got.why}", not "${why}"`);
      check(!!got.entry === (mode !== undefined), `${name}: ${got.entry ? 'kept' : 'dropped'}`);
      if (!got.entry) continue;
      check(got.entry.mode === mode, `${name}: kept as 0o${got.entry.mode.toString(8)}`);
      const timeKept = value.timestamp instanceof Date && Number.isFinite(value.timestamp.getTime());
      check(timeKept ? got.entry.timestamp === value.timestamp : got.entry.timestamp instanceof Date &&
        Number.isFinite(got.entry.timestamp.getTime()), `${name}: time ${got.entry.timestamp}`);
      check((mode & 0o170000) === 0o100000 ? got.entry.contents === bytes : !('contents' in got.entry),
        `${name}: bytes ${got.entry.contents}`);
    }
    check(modeName(0o100644) === 'a file without its bytes' && modeName(0o30644) === 'mode 0o30644', 'mode names');
  }],
  ['the records in path order: a folder kept holds what follows, a dropped one does not', () => {
    const { checkRecords } = load().inside;
    const t = new Date(5000);
    const file = { timestamp: t, mode: 0o100644, contents: new Uint8Array(1) };
    const result = checkRecords([
      ['/persist/a', { timestamp: t, mode: 0o40777 }],
      ['/persist/a/f', file],
      ['/persist/b', { timestamp: t, mode: 0o40000 }],
      ['/persist/b/f', file],
      ['/persist/c', { timestamp: t, mode: 0o120777 }],
      ['/persist/c/f', file],
      ['/persist/d', file],
      ['/persist/d/f', file],
      [['/persist/e'], file],
    ]);
    check(same(result.kept.map(([k]) => k), ['/persist/a', '/persist/a/f', '/persist/b', '/persist/b/f', '/persist/d']),
      `kept ${JSON.stringify(result.kept.map(([k]) => k))}`);
    check(same(result.mended.map(([k, e]) => [k, e.mode]), [['/persist/b', 0o40777]]), `mended ${JSON.stringify(result.mended)}`);
    check(same(result.dropped, ['/persist/c', '/persist/c/f', '/persist/d/f', ['/persist/e']]), `dropped ${JSON.stringify(result.dropped)}`);
    check(same(result.notes, ['/persist/b: mode 0o40000', '/persist/c: a link', '/persist/c/f: in no folder',
      '/persist/d/f: in no folder', '["/persist/e"]: not in /persist']), `notes ${JSON.stringify(result.notes)}`);
  }],
  ['the one line about damaged saves: at most three notes, entries counted, a cleared store told', () => {
    const check3 = (kept, mended, dropped, notes) => ({ kept: Array(kept), mended: Array(mended), dropped: Array(dropped), notes });
    const cases = [
      [{ check: check3(2, 0, 0, []), fresh: false, remade: 'it has no FILE_DATA' }, true,
        'the store could not be read (it has no FILE_DATA), so it was made afresh keeping 2 entries of it'],
      [{ check: check3(1, 0, 1, ['x: a link']), fresh: false, remade: 'r' }, true,
        'the store could not be read (r), so it was made afresh keeping 1 entry of it (x: a link)'],
      [{ check: check3(0, 1, 1, ['a: 1', 'b: 2']), fresh: false, remade: null }, true,
        'dropped 1 entry and mended 1 entry (a: 1; b: 2)'],
      [{ check: check3(0, 2, 3, ['a', 'b', 'c']), fresh: false, remade: null }, true,
        'dropped 3 entries and mended 2 entries (a; b; c)'],
      [{ check: check3(0, 0, 4, ['a', 'b', 'c', 'd']), fresh: false, remade: null }, false,
        'dropped 4 entries and mended 0 entries (a; b; c; …)'],
      [{ check: check3(0, 0, 0, []), fresh: false, remade: null }, true, null],
    ];
    const p = load();
    for (const [healed, hasSettings, want] of cases) {
      const got = p.inside.damageAtStart(healed, hasSettings);
      check(got === want, `"${got}", not "${want}"`);
    }
    // a store found empty where a save had reached it: cleared by the browser
    const empty = { check: check3(0, 0, 0, []), remade: null };
    p.window.localStorage = { getItem: () => '1', setItem() {} };
    check(p.inside.damageAtStart({ ...empty, fresh: true }, false) ===
      'the browser cleared them before this visit; the game starts from its defaults', 'a fresh store cleared');
    check(p.inside.damageAtStart({ ...empty, fresh: false }, false) ===
      'the browser cleared them before this visit (the store was empty); the game starts from its defaults', 'an empty store');
    check(p.inside.damageAtStart({ ...empty, fresh: true }, true) === null, 'settings there, yet cleared');
    p.window.localStorage = { getItem: () => null, setItem() {} };
    check(p.inside.damageAtStart({ ...empty, fresh: true }, false) === null, 'never saved, yet cleared');
  }],
  ['errors: the runtime\'s abort named by its cause, exits not counted, one line of each', () => {
    const { abortKind, isExit, oneLine, describe } = load().inside;
    for (const [what, kind] of [['failed to load wasm', 'download'], ['TypeError: Failed to fetch', 'download'],
      ['NetworkError when attempting', 'download'], ['Load failed', 'download'], ['fetching of the wasm failed', 'download'],
      ['CompileError: WebAssembly.instantiate()', 'damaged'], ['expected magic word 00 61 73 6d', 'damaged'],
      ['RuntimeError: unreachable', 'crash'], [undefined, 'crash']]) {
      check(abortKind(what) === kind, `abort "${what}": ${abortKind(what)}, not ${kind}`);
    }
    const exit = { name: 'ExitStatus' };
    check(isExit('unwind') && isExit(exit) && !isExit(new Error('x')) && !isExit(null) && !isExit('other'), 'exits');
    const e = new TypeError('bad\nmore');
    check(oneLine(e) === 'TypeError: bad' && oneLine('a\nb') === 'a' && oneLine({ message: 'm' }) === 'm' &&
      oneLine(null) === 'null', `one line: ${oneLine(e)}`);
    check(describe(e) === e.stack && describe({ message: 'm' }) === 'm' && describe(5) === '5' && describe(null) === 'null', 'described');
  }],
  ['the game\'s arguments: the test script, a recording, or the saved settings', () => {
    const plain = load();
    check(same(plain.inside.gameArguments(), ['--settings', '/persist/settings.txt', '--assets', '/assets']),
      `plain: ${plain.inside.gameArguments()}`);
    check(plain.booboo.keepsTestGame === false, 'a plain visit keeps a test game');
    const recorded = load({ search: '?record' });
    check(same(recorded.inside.gameArguments(), ['--record', 'booboo-session.script', '--assets', '/assets']),
      `recorded: ${recorded.inside.gameArguments()}`);
    const link = recorded.element('save-recording');
    check(link.hidden === false && link.download === 'booboo-session.script', 'the recording link is not offered');
    const given = load({ test: { script: 'tap 1 2\n', args: [5, '--seed'], keep: true }, search: '?record' });
    check(same(given.inside.gameArguments(), ['--headless', '--script', '/test/script.txt', '--assets', '/assets', '5', '--seed']),
      `test: ${given.inside.gameArguments()}`);
    check(given.booboo.keepsTestGame === true && given.inside.recordingStrip({ bottom: 0 }) === 0, 'the test game');
    const address = load({ hash: '#booboo-test=' + encodeURIComponent(JSON.stringify({ script: 7, keep: 'yes' })) });
    check(same(address.inside.gameArguments(), ['--headless', '--script', '/test/script.txt', '--assets', '/assets']) &&
      address.booboo.keepsTestGame === false, 'the test mode from the address');
    // the page's own setting wins over the address
    const both = load({ test: { args: ['given'] }, hash: '#booboo-test=' + encodeURIComponent(JSON.stringify({ args: ['address'] })) });
    check(both.inside.gameArguments().at(-1) === 'given', `both: ${both.inside.gameArguments()}`);
    const broken = load({ hash: '#booboo-test=%7Bnot json' });
    check(broken.inside.gameArguments()[0] === '--settings', 'a broken address started the test mode');
  }],
  ['the link under the canvas keeps its strip free, six pixels clear', () => {
    const p = load({ width: 600, height: 1000, search: '?record' });
    p.element('save-recording').rect = { top: 960, left: 0, width: 100, height: 30 };
    check(p.inside.recordingStrip({ bottom: 10 }) === 36, `strip ${p.inside.recordingStrip({ bottom: 10 })}`);
    p.inside.fitCanvas();
    check(same(p.booboo.layout(), { cssWidth: 570, cssHeight: 950, left: 15, top: 2 }), `layout ${JSON.stringify(p.booboo.layout())}`);
    p.element('save-recording').rect = { top: 1200 };
    check(p.inside.recordingStrip({ bottom: 0 }) === 0, 'a link below the window took a strip');
  }],
  ['a download that fails names its address and why', async () => {
    const p = load();
    const { fetchOrProblem, Problem } = p.inside;
    const cases = [
      [() => Promise.reject(new TypeError('Failed to fetch')), 'x.bin: TypeError: Failed to fetch'],
      [() => Promise.resolve({ ok: false, status: 404 }), 'x.bin: HTTP 404'],
    ];
    for (const [answer, why] of cases) {
      p.window.fetch = answer;
      let thrown = null;
      await fetchOrProblem('x.bin').catch((e) => { thrown = e; });
      check(thrown instanceof Problem && thrown.kind === 'download' && thrown.message === why, `thrown ${thrown && thrown.message}`);
    }
    const response = { ok: true, status: 200 };
    p.window.fetch = () => Promise.resolve(response);
    check((await fetchOrProblem('x.bin')) === response, 'the response was not handed on');
    check(p.inside.versioned('a b.js', { version: '1+2' }) === 'a b.js?v=1%2B2', 'versioned');
  }],
  ['build.json: sizes, version and file list checked, each fault named', async () => {
    const good = { version: 'v1', files: { 'booboo.js': 1, 'booboo.wasm': 2, 'booboo.data': 10 }, assets: [['a', 0, 10]] };
    const cases = [
      [good, null],
      ['not json', 'damaged build.json: SyntaxError'],
      [{ ...good, version: 1 }, 'damaged build.json is incomplete'],
      [{ ...good, files: { ...good.files, 'booboo.wasm': 0 } }, 'damaged build.json is incomplete'],
      [{ ...good, files: { ...good.files, 'booboo.js': 1.5 } }, 'damaged build.json is incomplete'],
      [{ ...good, files: { 'booboo.js': 1, 'booboo.wasm': 2 } }, 'damaged build.json is incomplete'],
      [{ version: 'v1' }, 'damaged build.json is incomplete'],
      [{ ...good, assets: [['a', 0, 11]] }, 'damaged build.json lists the packaged files wrongly'],
    ];
    for (const [body, want] of cases) {
      const asked = [];
      const p = load();
      p.window.fetch = (url, options) => {
        asked.push([url, options]);
        const text = typeof body === 'string' ? body : JSON.stringify(body);
        return Promise.resolve({ ok: true, status: 200, json: () => Promise.resolve().then(() => JSON.parse(text)),
          clone: () => ({ arrayBuffer: () => Promise.resolve(new ArrayBuffer(1)) }) });
      };
      let got = null;
      const build = await p.inside.fetchBuild().catch((e) => { got = e.kind + ' ' + e.message; });
      // the page's own start asks too, with the same answer
      check(asked.length > 0 && asked.every((a) => same(a, ['build.json', { cache: 'no-cache' }])), `asked ${JSON.stringify(asked)}`);
      check(want ? got && got.startsWith(want) : got === null && build.version === 'v1', `${JSON.stringify(body)}: ${got}, not ${want}`);
    }
  }],
  ['the one automatic reload: once in half a minute, noted for the next page', () => {
    const now = 1e6;
    const note = (at, why) => ({ 'booboo-reloaded': JSON.stringify({ at, why }) });
    for (const [session, reloadedFor] of [[note(now - 29999, 'new build'), 'new build'], [note(now - 30000, 'x'), null],
      [{}, null], [{ 'booboo-reloaded': '{' }, null]]) {
      const p = load({ session, now });
      check(p.booboo.reloadedFor === reloadedFor, `${JSON.stringify(session)}: ${p.booboo.reloadedFor}`);
      check(p.inside.reloadOnce('again') === (reloadedFor === null) && p.reloads.length === (reloadedFor === null ? 1 : 0),
        `${JSON.stringify(session)}: reloaded ${p.reloads.length}`);
      if (reloadedFor === null) {
        check(p.sessionStore.items['booboo-reloaded'] === JSON.stringify({ at: now, why: 'again' }),
          `noted ${p.sessionStore.items['booboo-reloaded']}`);
      }
    }
    const none = load({ session: null });
    check(none.inside.reloadOnce('x') === false && none.reloads.length === 0, 'reloaded without a session store');
  }],
  ['files of another build: one reload, then the download message', async () => {
    const p = load();
    p.element('html').dataset.build = '@VERSION@';
    await p.inside.sameBuildAs({ version: '@VERSION@' });
    p.inside.sameBuildAs({ version: 'other' });
    check(p.reloads.length === 1 && p.booboo.state !== 'problem', 'another build did not reload');
    const q = load({ session: { 'booboo-reloaded': JSON.stringify({ at: 1e6, why: 'other build' }) } });
    q.element('html').dataset.build = 'old';
    q.inside.sameBuildAs({ version: '@VERSION@' });
    check(q.reloads.length === 0 && q.element('problem').dataset.problem === 'download', 'a second other build did not show the message');
    check(q.warnings.includes('booboo: index.html is not of build @VERSION@'), `warned ${JSON.stringify(q.warnings)}`);
    // damaged bytes are damaged, unless the site now holds another build
    for (const [current, reloads] of [['@VERSION@', 0], ['newer', 1]]) {
      const r = load();
      r.window.fetch = () => Promise.resolve({ json: () => Promise.resolve({ version: current }) });
      let thrown = null;
      const pending = r.inside.otherBuildOrDamaged(new r.inside.Problem('damaged', 'x: cut')).catch((e) => { thrown = e; });
      await Promise.race([pending, new Promise((resolve) => setImmediate(resolve))]);
      await new Promise((resolve) => setImmediate(resolve));
      check(r.reloads.length === reloads && (reloads ? thrown === null : thrown && thrown.message === 'x: cut'),
        `${current}: ${r.reloads.length} reloads, ${thrown && thrown.message}`);
    }
  }],
];

// ---------- a whole start, against a stand-in network ----------

const BUILD = () => ({ version: '@VERSION@', files: { 'booboo.js': 5, 'booboo.wasm': 4, 'booboo.data': 10 },
  sha256: { 'booboo.data': '00' }, assets: [['a.png', 0, 3], ['b.txt', 3, 10]] });
const V = '?v=%40VERSION%40';

// A request for the package: opened, sent, and answered as the test says.
class StandInRequest {
  open(method, url) { this.method = method; this.url = url; }
  send() { this.sent = true; }
  answer(status, bytes) {
    this.status = status;
    this.response = bytes;
    this.onload();
  }
}

// A page that starts with `build` (build.json's body) and `wasm` ({bytes, headers}) to fetch.
function started({ build = BUILD(), wasm = {}, moreFetch = {}, ...options } = {}) {
  const asked = [];
  // each page its own, as the tests run side by side
  const made = [];
  const Request = class extends StandInRequest { constructor() { super(); made.push(this); } };
  const fetch = (url, opts) => {
    asked.push(url);
    if (url in moreFetch) return moreFetch[url](opts);
    if (url === 'build.json') {
      return Promise.resolve({ ok: true, status: 200, json: () => Promise.resolve(build), clone: () => ({ arrayBuffer: () => Promise.resolve(new ArrayBuffer(2)) }) });
    }
    if (url === 'booboo.wasm' + V) {
      const headers = new Map(Object.entries({ 'Content-Length': '4', ...(wasm.headers || {}) }));
      return Promise.resolve({ ok: true, status: 200, headers: { get: (k) => (headers.has(k) ? headers.get(k) : null) },
        arrayBuffer: () => Promise.resolve(new ArrayBuffer(4)), clone() { return this; } });
    }
    return Promise.reject(new TypeError('Failed to fetch'));
  };
  const compiled = [];
  const WebAssemblyStandIn = {
    instantiate: (module, imports) => Promise.resolve({ instance: 'instance of ' + module, imports }),
    compile: (bytes) => { compiled.push('compile'); return Promise.resolve('module'); },
    compileStreaming: (response) => { compiled.push('streaming'); return Promise.resolve('streamed module'); },
  };
  const deps = [];
  const p = load({ fetch, ...options, extra: { XMLHttpRequest: Request, WebAssembly: WebAssemblyStandIn,
    addRunDependency: (d) => deps.push('+' + d), removeRunDependency: (d) => deps.push('-' + d), ...(options.extra || {}) } });
  p.element('html').dataset.build = '@VERSION@';
  return Object.assign(p, { asked, compiled, deps, request: () => made[0] });
}

const START_CASES = [
  ['a start: build.json, then the module and the package, with the progress shown, then "starting"', async () => {
    const p = started();
    check(p.booboo.state === 'loading' && !p.element('loading').hidden && p.element('loading-fill').style.width === '0%',
      `before the download: ${p.booboo.state}`);
    await settle();
    const request = p.request();
    check(request && request.method === 'GET' && request.url === 'booboo.data' + V && request.responseType === 'arraybuffer' && request.sent,
      `the package asked as ${request && request.url}`);
    check(same(p.asked, ['build.json', 'booboo.wasm' + V]), `asked ${p.asked}`);
    const module = p.window.Module;
    check(same(module.arguments, ['--settings', '/persist/settings.txt', '--assets', '/assets']), `arguments ${module.arguments}`);
    check(module.locateFile('booboo.wasm', 'at/') === 'at/booboo.wasm' + V && module.locateFile('booboo.js', 'at/') === 'at/booboo.js',
      'files located wrongly');
    const script = p.element('body').children.find((c) => c.src);
    check(script && script.src === 'booboo.js' + V && script.async === true, `the glue script: ${script && script.src}`);
    request.onprogress({ loaded: 5 });
    check(p.element('loading-fill').style.width === '50%', `progress ${p.element('loading-fill').style.width}`);
    request.answer(200, new ArrayBuffer(10));
    await settle();
    check(p.element('loading-fill').style.width === '100%' && p.booboo.state === 'starting', `after the download: ${p.booboo.state}`);
    // the module's start: the files into /assets, the context, then the compiled module
    const made = [];
    const FS = { mkdir: (d) => made.push('mkdir ' + d), createDataFile: (dir, name, bytes, r, w, own) => made.push([dir, name, bytes.byteOffset, bytes.length, r, w, own]) };
    p.window.FS = FS;
    module.preRun[2]();
    await settle();
    check(same(made, ['mkdir /assets', ['/assets', 'a.png', 0, 3, true, false, true], ['/assets', 'b.txt', 3, 7, true, false, true]]),
      `placed ${JSON.stringify(made)}`);
    check(same(p.deps, ['+booboo-assets', '-booboo-assets']), `dependencies ${p.deps}`);
    let flushed = 0;
    p.canvas.getContext = (kind, attributes) => (kind === 'webgl' && attributes.alpha === false && attributes.antialias === false
      ? { flush: () => { flushed += 1; }, getExtension: () => null } : null);
    module.preRun[1]();
    check(flushed === 1 && p.booboo.state === 'starting' && p.fire && p.canvas.listeners.webglcontextlost.length === 1, 'the context was not made');
    let prevented = 0;
    p.canvas.listeners.webglcontextlost[0]({ preventDefault: () => { prevented += 1; } });
    check(prevented === 1, 'a lost context was not kept restorable');
    p.booboo.moduleBuild = '@VERSION@';
    const received = await new Promise((resolve) => module.instantiateWasm({ env: 1 }, (instance, m) => resolve([instance, m])));
    check(same(received, [{ instance: 'instance of module', imports: { env: 1 } }, 'module']) && same(p.compiled, ['compile']),
      `instantiated ${JSON.stringify(received)}`);
  }],
  ['the module\'s lines: the game\'s own notes kept quiet, what else it says on its error stream warned', async () => {
    const p = started();
    await settle();
    const module = p.window.Module;
    module.print('hello');
    for (const line of ['D/ debug', 'I/ info', 'V/ more', 'W/ careful', 'plain']) module.printErr(line);
    check(same(p.booboo.output, ['hello']) && same(p.booboo.errors, ['D/ debug', 'I/ info', 'V/ more', 'W/ careful', 'plain']), 'lines not kept');
    check(same(p.booboo.console.map((c) => c.text), ['W/ careful', 'plain']), `warned ${JSON.stringify(p.booboo.console)}`);
    const q = started({ test: { script: 'quit\n' } });
    await settle();
    q.window.Module.printErr('E/ bad');
    check(same(q.booboo.errors, ['E/ bad']) && q.booboo.console.length === 0, 'the test mode warned');
    const files = {};
    q.window.FS = { mkdir: (d) => { files[d] = 'folder'; }, writeFile: (f, text) => { files[f] = text; },
      analyzePath: (f) => ({ exists: f in files }), readFile: (f) => files[f] };
    files['/persist/settings.txt'] = 'volume 1\n';  // as a test's script may write before it reloads
    q.window.Module.preRun[0]();
    check(same(files, { '/persist/settings.txt': 'volume 1\n', '/persist': 'folder', '/test': 'folder', '/test/script.txt': 'quit\n' }) &&
      q.booboo.restoredSettings === 'volume 1\n', `the test script: ${JSON.stringify(files)}, settings ${q.booboo.restoredSettings}`);
    module.onAbort('both async and sync fetching of the wasm failed');
    check(p.element('problem').dataset.problem === 'download', 'an abort was not named');
  }],
  ['without IndexedDB the settings stay in memory, and the saved ones are read', async () => {
    const p = started();
    await settle();
    const read = [];
    p.window.FS = { mkdir: (d) => read.push('mkdir ' + d), analyzePath: (f) => ({ exists: f === '/persist/settings.txt' }),
      readFile: (f, o) => { read.push([f, o.encoding]); return 'volume 3\n'; } };
    p.window.Module.preRun[0]();
    check(p.window.Module.storageProblem === 'this browser offers no IndexedDB here' && typeof p.window.Module.persistSettings === 'function',
      `storage problem: ${p.window.Module.storageProblem}`);
    check(p.booboo.restoredSettings === 'volume 3\n' && same(read, ['mkdir /persist', ['/persist/settings.txt', 'utf8']]), `read ${JSON.stringify(read)}`);
    check(p.warnings.includes('booboo: settings are kept in memory only: this browser offers no IndexedDB here'), 'not warned');
    p.window.FS.readFile = () => { throw new Error('gone'); };
    p.window.Module.preRun[0]();
    check(p.booboo.restoredSettings === null && p.warnings.includes('booboo: could not read the saved settings: Error: gone'), 'a failed read');
  }],
  ['a package that does not come whole is named: its status, its size, a broken connection, other bytes', async () => {
    const cases = [
      [(r) => r.answer(404, null), 'download', 'booboo: booboo.data' + V + ': HTTP 404'],
      [(r) => r.answer(199, new ArrayBuffer(10)), 'download', 'booboo: booboo.data' + V + ': HTTP 199'],
      [(r) => r.answer(300, new ArrayBuffer(10)), 'download', 'booboo: booboo.data' + V + ': HTTP 300'],
      [(r) => r.answer(200, new ArrayBuffer(4)), 'damaged', 'booboo: booboo.data' + V + ': 4 bytes, not 10'],
      [(r) => r.answer(200, null), 'damaged', 'booboo: booboo.data' + V + ': 0 bytes, not 10'],
      [(r) => r.onerror(), 'download', 'booboo: booboo.data' + V + ': the connection failed'],
      [(r) => r.onabort(), 'download', 'booboo: booboo.data' + V + ': the connection failed'],
      [(r) => r.answer(200, new ArrayBuffer(10)), 'damaged', 'booboo: booboo.data: not the bytes of build.json', { crypto: globalThis.crypto }],
      [(r) => r.answer(299, new ArrayBuffer(10)), null, null, { crypto: globalThis.crypto }, { 'booboo.data': SHA_OF_10_ZEROS }],
    ];
    for (const [answer, kind, warning, extra = {}, sha256] of cases) {
      const build = BUILD();
      if (sha256) build.sha256 = sha256;
      const p = started({ build, extra });
      await settle();
      answer(p.request());
      await until(() => p.booboo.state !== 'loading');
      check((p.element('problem').dataset.problem || null) === kind && (kind ? p.booboo.state === 'problem' : p.booboo.state === 'starting'),
        `${warning}: shown ${p.element('problem').dataset.problem}`);
      check(!warning || p.warnings.includes(warning), `${warning}: warned ${JSON.stringify(p.warnings)}`);
      // the files go into /assets only from a package that came
      p.window.FS = { mkdir: () => p.deps.push('mkdir'), createDataFile: () => p.deps.push('file') };
      p.window.Module.preRun[2]();
      await settle();
      check(same(p.deps, kind === 'download' ? ['+booboo-assets'] : kind === null ? ['+booboo-assets', 'mkdir', 'file', 'file', '-booboo-assets'] : p.deps) &&
        (kind !== 'download' || !p.deps.includes('mkdir')), `${warning}: ${p.deps}`);
      // only a damaged package makes the page ask whether the site now holds another build
      const builds = p.asked.filter((u) => u === 'build.json').length;
      check(builds === (kind === 'damaged' ? 2 : 1), `${warning}: build.json asked ${builds} times`);
    }
  }],
  ['the code file: its length checked unless compressed, streamed when served as wasm, of this build', async () => {
    const cases = [
      [{ headers: { 'Content-Length': '5' } }, '@VERSION@', 'damaged', []],
      [{ headers: { 'Content-Length': '5', 'Content-Encoding': 'gzip' } }, '@VERSION@', null, ['compile']],
      [{ headers: { 'Content-Length': '4', 'Content-Type': 'application/wasm' } }, '@VERSION@', null, ['streaming']],
      [{ headers: { 'Content-Length': '' } }, '@VERSION@', null, ['compile']],
      [{}, 'other', 'reload', ['compile']],
    ];
    for (const [wasm, moduleBuild, outcome, compiled] of cases) {
      const p = started({ wasm });
      await settle();
      p.booboo.moduleBuild = moduleBuild;
      let received = null;
      p.window.Module.instantiateWasm({}, (instance) => { received = instance; });
      await settle();
      await settle();
      const got = p.reloads.length ? 'reload' : p.element('problem').dataset.problem || null;
      check(got === outcome && same(p.compiled, compiled) && (outcome ? received === null : received !== null),
        `${JSON.stringify(wasm)} of ${moduleBuild}: ${got}, compiled ${p.compiled}`);
      check(outcome !== 'damaged' || p.warnings.includes('booboo: showing the "damaged" message: Error: booboo.wasm' + V + ': 5 bytes, not 4'), `warned ${JSON.stringify(p.warnings)}`);
    }
  }],
  ['the page\'s wiring: buttons reload, touches calmed, broken pictures hidden, warnings and uncaught errors kept', async () => {
    const picture = (complete, naturalWidth, currentSrc) => Object.assign(new Element(null), { complete, naturalWidth, currentSrc });
    const images = [picture(true, 0, 'a.png'), picture(true, 8, 'b.png'), picture(false, 0, ''), picture(true, 0, '')];
    const p = load({ images });
    check(same(images.map((i) => i.hidden), [true, false, false, false]), `hidden ${images.map((i) => i.hidden)}`);
    for (const listener of images[2].listeners.error) listener();
    check(images[2].hidden, 'a picture that failed later stayed');
    for (const kind of ['contextmenu', 'selectstart', 'dragstart', 'gesturestart']) {
      check(p.fire('document', kind) === 1, `${kind} not calmed`);
    }
    p.element('try-again').click();
    p.element('play-again-button').click();
    check(p.reloads.length === 2, `reloaded ${p.reloads.length} times`);
    p.window.console.warn('one', 2);
    p.window.console.error('three');
    check(same(p.booboo.console, [{ type: 'warning', text: 'one 2' }, { type: 'error', text: 'three' }]) &&
      same(p.warnings, ['one 2', 'three']), `kept ${JSON.stringify(p.booboo.console)}`);
    for (const [kind, event, shown, text] of [['error', { error: 'unwind' }, undefined, null],
      ['unhandledrejection', { reason: { name: 'ExitStatus' } }, undefined, null],
      ['error', { message: 'Script error.' }, 'crash', 'Script error.'],
      ['unhandledrejection', { reason: new TypeError('bad\nline') }, 'crash', 'TypeError: bad'],
      ['unhandledrejection', { reason: 'PROBLEM' }, 'download', 'Error: the files']]) {
      const q = load();
      const reason = event.reason === 'PROBLEM' ? new q.inside.Problem('download', 'the files') : event.reason;
      const prevented = q.fire('window', kind, kind === 'error' ? event : { reason });
      const uncaught = q.booboo.console.filter((c) => c.type === 'uncaught').map((c) => c.text);
      check(prevented === 1 && q.element('problem').dataset.problem === shown && same(uncaught, text ? [text] : []),
        `${kind} ${JSON.stringify(event)}: ${q.element('problem').dataset.problem}, ${uncaught}`);
    }
  }],
  ['a new size, a turn or a new pixel ratio places the canvas again', async () => {
    const queries = [];
    const matchMedia = (query) => {
      const q = { query, listeners: [], removed: 0, addEventListener: (k, fn) => q.listeners.push(fn), removeEventListener: () => { q.removed += 1; } };
      queries.push(q);
      return q;
    };
    const p = load({ width: 600, height: 1000, ratio: 2, matchMedia });
    check(same(queries.map((q) => q.query), ['(resolution: 2dppx)']), `queries ${queries.map((q) => q.query)}`);
    p.window.innerWidth = 300;
    p.fire('window', 'resize');
    check(p.booboo.layout().cssWidth === 300, 'a resize was not followed');
    p.window.innerWidth = 150;
    p.fire('window', 'orientationchange');
    check(p.booboo.layout().cssWidth === 150, 'a turn was not followed at once');
    p.window.innerWidth = 90;
    for (const fn of p.listeners.window.frame || []) fn();
    check(p.booboo.layout().cssWidth === 90, 'a turn was not followed a frame later');
    p.window.innerWidth = 60;
    p.window.devicePixelRatio = 3;
    queries[0].listeners[0]();
    check(p.booboo.layout().cssWidth === 60 && p.canvas.width === 180 && queries[0].removed === 1 &&
      same(queries.map((q) => q.query), ['(resolution: 2dppx)', '(resolution: 3dppx)']) && queries[1].listeners.length === 1,
      `a new ratio: ${p.canvas.width}, ${queries.map((q) => q.query)}`);
    // older engines: addListener and removeListener
    const old = [];
    load({ matchMedia: (query) => {
      const q = { query, added: [], removed: [], addListener: (fn) => q.added.push(fn), removeListener: (fn) => q.removed.push(fn) };
      old.push(q);
      return q;
    } });
    old[0].added[0]();
    check(old.length === 2 && old[0].removed[0] === old[0].added[0] && old[1].added.length === 1, 'the older listeners');
  }],
  ['a recording: the link is ready with the first line, holds the session so far, and ends it while the game runs', async () => {
    const p = load({ search: '?record' });
    const link = p.element('save-recording');
    const urls = [];
    const revoked = [];
    p.window.URL = Object.assign(function () {}, { createObjectURL: (blob) => { urls.push(blob); return 'blob:' + urls.length; },
      revokeObjectURL: (u) => revoked.push(u) });
    p.window.Blob = class { constructor(parts, options) { this.text = parts.join(''); this.type = options.type; } };
    const clickLink = () => {
      let prevented = 0;
      for (const fn of link.listeners.click) fn({ preventDefault: () => { prevented += 1; } });
      return prevented;
    };
    check(p.booboo.recording() === null && clickLink() === 1 && urls.length === 0, 'a link before any line');
    p.booboo.recorded('a\n');
    check(link.classes.has('ready'), 'the link was not made ready');
    p.booboo.recorded('b\n');
    check(p.booboo.recording() === 'a\nb\n', `before the start: ${p.booboo.recording()}`);
    const asked = [];
    p.window.Module = { ccall: (...a) => { asked.push(a); return 'end\n'; } };
    p.booboo.started();
    check(p.booboo.recording() === 'a\nb\nend\n' && same(asked[0], ['booboo_web_recording_ending', 'string', [], []]), 'not ended while running');
    check(clickLink() === 0 && link.href === 'blob:1' && urls[0].text === 'a\nb\nend\n' && urls[0].type === 'text/plain', 'the first file');
    clickLink();
    check(urls.length === 2 && same(revoked, ['blob:1']) && link.href === 'blob:2', 'the second file');
    p.window.Module.ccall = () => { throw new Error('stopped'); };
    check(p.booboo.recording() === 'a\nb\n' && p.warnings.includes('booboo: the recording ends a little early: Error: stopped'), 'a game that cannot end it');
    p.booboo.ended(0);
    p.window.Module.ccall = () => 'end\n';
    check(p.booboo.recording() === 'a\nb\nend\n', 'an ended game was not asked');
  }],
];
const SHA_OF_10_ZEROS = '01d448afd928065458cf670b60f5a594d735af0172c8d67f22a81680132681ca';

// ---------- the offline worker's registration, updates and take-over ----------

// A page whose browser has workers: `registration` is what getRegistration gives (an Error: it
// fails), `allowed` the server's Service-Worker-Allowed header.
function workerPage({ registration = null, href = 'http://127.0.0.1/game/', allowed = null, ...options } = {}) {
  const calls = [];
  const containerListeners = {};
  const container = {
    controller: null,
    getRegistration: () => {
      calls.push('getRegistration');
      return registration instanceof Error ? Promise.reject(registration) : Promise.resolve(registration);
    },
    register: (url, opts) => { calls.push(['register', url, opts]); return Promise.resolve(); },
    addEventListener: (k, fn) => { (containerListeners[k] = containerListeners[k] || []).push(fn); },
  };
  const fetch = (url, opts) => {
    calls.push(['fetch', url, opts]);
    if (url === 'sw.js') return Promise.resolve({ headers: { get: (k) => (k === 'Service-Worker-Allowed' ? allowed : null) } });
    return new Promise(() => {});
  };
  const p = load({ href, navigator: { serviceWorker: container }, fetch, ...options });
  return Object.assign(p, { calls, container, containerListeners });
}

// A registration with an active worker whose update() does `update` ('done', 'never', or an Error).
function activeRegistration(update, more = {}) {
  const r = { active: {}, installing: null, waiting: null, updates: 0, unregistered: 0, ...more };
  r.update = () => {
    r.updates += 1;
    if (update instanceof Error) return Promise.reject(update);
    return update === 'done' ? Promise.resolve() : new Promise(() => {});
  };
  r.unregister = () => { r.unregistered += 1; return Promise.resolve(true); };
  return r;
}

const securityError = () => Object.assign(new Error('the scope is not allowed'), { name: 'SecurityError' });
const registers = (p) => p.calls.filter((c) => c[0] === 'register').map((c) => c.slice(1));

const WORKER_CASES = [
  ['the first visit registers the worker, for the address without its slash where the server allows it', async () => {
    const cases = [
      [{ allowed: '/' }, [['sw.js', { scope: '/game' }]], true],
      [{ allowed: '../' }, [['sw.js', { scope: '/game' }]], true],
      [{ allowed: '/game/' }, [['sw.js', {}]], true],
      [{ allowed: '/other/' }, [['sw.js', {}]], true],
      [{}, [['sw.js', {}]], true],
      [{ href: 'http://127.0.0.1/', allowed: '/' }, [['sw.js', {}]], false],
      [{ registration: { active: null }, allowed: '/' }, [['sw.js', { scope: '/game' }]], true],
    ];
    for (const [options, want, asksHead] of cases) {
      const p = workerPage(options);
      await settle();
      check(registers(p).length === 0, 'registered before the game started');
      p.booboo.started();
      await settle();
      check(same(registers(p), want), `${JSON.stringify(options)}: registered ${JSON.stringify(registers(p))}`);
      const head = p.calls.filter((c) => c[1] === 'sw.js' && c[0] === 'fetch');
      check(same(head, asksHead ? [['fetch', 'sw.js', { method: 'HEAD', cache: 'no-store' }]] : []), `${JSON.stringify(options)}: ${JSON.stringify(head)}`);
    }
  }],
  ['later visits look for a new build, asking again while the answer is slow, and never register anew', async () => {
    const once = activeRegistration('done');
    const p = workerPage({ registration: once });
    p.booboo.started();
    await settle();
    check(once.updates === 1 && registers(p).length === 0, `a quick answer: ${once.updates} asks`);
    for (const more of [{ installing: {} }, { waiting: {} }]) {
      const coming = activeRegistration('done', more);
      const q = workerPage({ registration: coming });
      q.booboo.started();
      await settle();
      check(coming.updates === 0, `asked again with a new build ${Object.keys(more)[0]}`);
    }
    const slow = activeRegistration('never');
    const r = workerPage({ registration: slow });
    r.booboo.started();
    await r.advance(4999);
    check(slow.updates === 1, `asked ${slow.updates} times within the patience`);
    await r.advance(1);
    check(slow.updates === 2, `asked ${slow.updates} times after it`);
    await r.advance(5000 * 30);
    check(slow.updates === 24, `asked ${slow.updates} times in all`);
  }],
  ['a server that no longer allows the wider scope gets the worker anew; other failures are kept', async () => {
    const refused = activeRegistration(securityError());
    const p = workerPage({ registration: refused });
    p.booboo.started();
    await settle();
    check(refused.unregistered === 1 && same(registers(p), [['sw.js', undefined]]), `re-registered ${JSON.stringify(registers(p))}`);
    const offline = activeRegistration(new TypeError('offline'));
    const q = workerPage({ registration: offline });
    q.booboo.started();
    await settle();
    check(offline.unregistered === 0 && registers(q).length === 0 && q.booboo.updateProblem === 'TypeError: offline',
      `offline: ${q.booboo.updateProblem}`);
    const broken = workerPage({ registration: new Error('no') });
    broken.booboo.started();
    await settle();
    check(broken.booboo.updateProblem === 'Error: no', `a failed look-up: ${broken.booboo.updateProblem}`);
    for (const options of [{ href: 'file:///game/index.html' }, { test: { script: '' } }]) {
      const none = workerPage(options);
      none.booboo.started();
      await settle();
      check(none.calls.length === 0 || none.calls.every((c) => c[0] === 'fetch' && c[1] !== 'sw.js'), `${JSON.stringify(options)}: ${JSON.stringify(none.calls)}`);
    }
  }],
  ['a new build waiting takes over once the page is quiet, and the page reloads into it', async () => {
    // how the waiting worker answers the ask: [state after it, controller change]
    const waitingWorker = (then, silent = false) => {
      const w = { state: 'installed', listeners: [], posted: [], addEventListener: (k, fn) => w.listeners.push([k, fn]) };
      w.postMessage = (m) => {
        w.posted.push(m);
        if (!then) return;
        w.state = then;
        if (!silent) for (const [k, fn] of w.listeners) if (k === 'statechange') fn();
      };
      return w;
    };
    const cases = [
      // [worker's answer, page options, reloads, tookOver, takeOverMs]
      ['activated', {}, 1, 'activated', 250],
      ['activating', {}, 1, 'activating', 250],
      ['redundant', {}, 0, 'redundant', 250],
      [null, {}, 0, 'installed', 4000],
      ['activated', { icon: { href: 'http://127.0.0.1/game/icons/icon-192.png' } }, 1, 'activated', 1050],
      ['activated', { icon: { href: 'http://127.0.0.1/game/icons/icon-192.png' },
        resources: () => [{ name: 'http://127.0.0.1/game/icons/icon-192.png', startTime: 10, responseEnd: 100 }] }, 1, 'activated', 350],
      // the load's end is the browser's own, where it gives one: an ask before it is the page's own
      ['activated', { icon: { href: 'http://127.0.0.1/game/icons/icon-192.png' }, navigation: [{ loadEventStart: 20 }],
        resources: () => [{ name: 'http://127.0.0.1/game/icons/icon-192.png', startTime: 10, responseEnd: 0 }] }, 1, 'activated', 1050],
      ['activated', { icon: { href: 'http://127.0.0.1/game/icons/icon-192.png' }, navigation: [{ loadEventStart: 20 }],
        resources: () => [{ name: 'http://127.0.0.1/game/icons/icon-192.png', startTime: 30, responseEnd: 0 }] }, 1, 'activated', 250],
      // a load the browser has not timed yet ends when the page saw it end
      ['activated', { icon: { href: 'http://127.0.0.1/game/icons/icon-192.png' }, navigation: [{ loadEventStart: 0 }], startAt: 100,
        resources: () => [{ name: 'http://127.0.0.1/game/icons/icon-192.png', startTime: 50, responseEnd: 0 }] }, 1, 'activated', 1050],
      // asked at the very moment the page loaded: after the load all the same
      ['activated', { icon: { href: 'http://127.0.0.1/game/icons/icon-192.png' },
        resources: () => [{ name: 'http://127.0.0.1/game/icons/icon-192.png', startTime: 0, responseEnd: 0 }] }, 1, 'activated', 250],
      ['activated', { icon: { href: 'http://127.0.0.1/game/icons/icon-192.png' },
        resources: () => [{ name: 'http://127.0.0.1/game/other.png', startTime: 10, responseEnd: 0 }] }, 1, 'activated', 1050],
      ['activated', { resources: (now) => [{ name: 'x', startTime: 0, responseEnd: Math.min(now, 600) }] }, 1, 'activated', 850],
      ['activated', { resources: (now) => [{ name: 'x', startTime: 0, responseEnd: now }] }, 0, 'not asked', undefined],
    ];
    for (const [then, options, reloads, tookOver, takeOverMs] of cases) {
      const waiting = waitingWorker(then);
      const p = workerPage({ registration: { waiting, active: {} }, ...options });
      await p.advance(10000);
      const name = `${then} ${JSON.stringify(options)}`;
      check(p.reloads.length === reloads && p.booboo.tookOver === tookOver && p.booboo.takeOverMs === takeOverMs,
        `${name}: ${p.reloads.length} reloads, ${p.booboo.tookOver} after ${p.booboo.takeOverMs} ms`);
      check(same(waiting.posted, tookOver === 'not asked' ? [] : [{ booboo: 'take-over' }]), `${name}: posted ${JSON.stringify(waiting.posted)}`);
      const buildAsked = p.calls.some((c) => c[1] === 'build.json');
      check(buildAsked === !reloads, `${name}: build.json ${buildAsked ? '' : 'not '}asked`);
      if (reloads) check(JSON.parse(p.sessionStore.items['booboo-reloaded']).why === 'new build', `${name}: the reload not noted`);
    }
    // a page still loading is not asked: at the end of the patience, however late it began
    // [page loads at, fonts ready at, asked at or null, build.json asked at]
    for (const [loadsAt, fontsAt, asked, buildAt] of [[null, null, null, 2100], [500, null, 750, 750], [300, 900, 900, 900],
      [300, 5000, null, 2100]]) {
      const waiting = waitingWorker('activated');
      let fontsReady;
      const fonts = fontsAt === null ? undefined : { ready: new Promise((resolve) => { fontsReady = resolve; }) };
      const p = workerPage({ registration: { waiting, active: {} }, readyState: 'loading', startAt: 100, fonts,
        resources: (now) => [{ name: 'x', startTime: 0, responseEnd: Math.min(now, 500) }] });
      const times = {};
      const post = waiting.postMessage;
      waiting.postMessage = (m) => { times.asked = p.clock.now; post(m); };
      const fetch = p.window.fetch;
      p.window.fetch = (url, o) => { if (url === 'build.json') times.build = p.clock.now; return fetch(url, o); };
      const events = [[loadsAt, () => { p.window.document.readyState = 'complete'; p.fire('window', 'load'); }], [fontsAt, () => fontsReady()]]
        .filter(([t]) => t !== null && t < 3000).sort((a, b) => a[0] - b[0]);
      for (const [t, fn] of events) {
        await p.advance(t - p.clock.now);
        fn();
      }
      await p.advance(3000 - p.clock.now);
      const name = `loaded at ${loadsAt}, fonts at ${fontsAt}`;
      check((times.asked ?? null) === asked && times.build === (asked === null ? buildAt : undefined) &&
        p.booboo.tookOver === (asked === null ? 'not asked' : 'activated'), `${name}: asked at ${times.asked}, build.json at ${times.build}, ${p.booboo.tookOver}`);
    }
    // a worker already active when the page has listened, whose change no event tells
    const quick = waitingWorker('activated', true);
    const fast = workerPage({ registration: { waiting: quick, active: {} } });
    await fast.advance(10000);
    check(fast.reloads.length === 1 && fast.booboo.takeOverMs === 250, `a worker active at once: ${fast.booboo.takeOverMs} ms`);
    // the new worker takes the page before it says it is active
    const waiting = waitingWorker(null);
    const p = workerPage({ registration: { waiting, active: {} } });
    await p.advance(300);
    check(waiting.posted.length === 1 && p.reloads.length === 0, 'not asked yet');
    p.container.controller = waiting;
    for (const fn of p.containerListeners.controllerchange) fn();
    await settle();
    check(p.reloads.length === 1 && p.booboo.tookOver === 'installed', `a controller change: ${p.reloads.length}`);
    // a tab that just reloaded, or one without a waiting build, does not ask
    const again = waitingWorker('activated');
    const q = workerPage({ registration: { waiting: again }, session: { 'booboo-reloaded': JSON.stringify({ at: 1e6, why: 'new build' }) } });
    await q.advance(5000);
    check(again.posted.length === 0 && !q.calls.includes('getRegistration') && q.calls.some((c) => c[1] === 'build.json'), 'a reloaded tab asked');
  }],
];

const MORE_CASES = [
  ['a browser without WebAssembly, fetch or promises gets the old-browser message and nothing is asked', async () => {
    for (const missing of [{ WebAssembly: undefined }, { WebAssembly: { instantiate: 1 } }, { fetch: undefined }, { Promise: undefined }]) {
      const p = started({ extra: missing });
      await settle();
      check(p.element('problem').dataset.problem === 'old-browser' && p.asked.length === 0, `${Object.keys(missing)}: ${p.element('problem').dataset.problem}`);
    }
  }],
  ['?debug shows the game\'s lines in the console as well', async () => {
    for (const [search, logged] of [['?debug', ['hello', 'I/ note']], ['?a=1&debug=1', ['hello', 'I/ note']], ['?debugger', []], ['', []]]) {
      const p = started({ search });
      await settle();
      p.window.Module.print('hello');
      p.window.Module.printErr('I/ note');
      check(same(p.logged, logged), `${search}: logged ${JSON.stringify(p.logged)}`);
    }
  }],
  ['no drawing context, a glue script that fails, a module that does not compile: each its own message', async () => {
    for (const [getContext, shown] of [[() => null, 'webgl'], [() => { throw new Error('refused'); }, 'webgl']]) {
      const p = started();
      await settle();
      p.canvas.getContext = getContext;
      p.window.Module.preRun[1]();
      check(p.element('problem').dataset.problem === shown && same(p.deps, ['+booboo-no-webgl']), `no context: ${p.deps}`);
    }
    const q = started();
    await settle();
    q.element('body').children.find((c) => c.src).onerror();
    check(q.element('problem').dataset.problem === 'download', 'a glue script that failed');
    const r = started({ extra: { WebAssembly: { instantiate: () => Promise.reject(new Error('CompileError: bad magic word')), compile: () => Promise.resolve('m') } } });
    await settle();
    r.booboo.moduleBuild = '@VERSION@';
    r.window.Module.instantiateWasm({}, () => {});
    await settle();
    check(r.element('problem').dataset.problem === 'damaged', `a module that does not compile: ${r.element('problem').dataset.problem}`);
  }],
  ['the files a page ran, named by build and hashed, for the tests; a stylesheet of another build reloads', async () => {
    const p = started({ extra: { crypto: globalThis.crypto } });
    await settle();
    p.booboo.moduleBuild = 'mod';
    const ran = await p.booboo.ran();
    check(same(ran.stamps, { 'index.html': '@VERSION@', 'page.js': '@VERSION@', 'page.css': '', 'booboo.js': 'mod' }), `stamps ${JSON.stringify(ran.stamps)}`);
    check(ran.sha256['build.json'] === '96a296d224f285c67bee93c30f8a309157f0daa35dc5b87e410b78630a09cfc7', `hashes ${JSON.stringify(ran.sha256)}`);
    for (const [css, reloads] of [['"@VERSION@"', 0], ['  "other" ', 1], ['', 0]]) {
      const q = load();
      q.element('html').dataset.build = '@VERSION@';
      q.window.getComputedStyle = () => ({ getPropertyValue: (name) => (name === '--booboo-build' ? css : '') });
      q.inside.sameBuildAs({ version: '@VERSION@' });
      check(q.reloads.length === reloads, `a stylesheet of ${css}: ${q.reloads.length} reloads`);
    }
    // a page the worker answers is not checked again; one whose session cannot be noted does not reload
    const w = started({ build: { ...BUILD(), sha256: { 'booboo.data': 'ff' } }, navigator: { serviceWorker: { controller: {} } }, extra: { crypto: globalThis.crypto } });
    await settle();
    w.request().answer(200, new ArrayBuffer(10));
    await until(() => w.booboo.state !== 'loading');
    check(w.booboo.state === 'starting', `a worker's answer checked again: ${w.booboo.state}`);
    const full = load();
    full.sessionStore.setItem = () => { throw new Error('full'); };
    check(full.inside.reloadOnce('x') === false && full.reloads.length === 0, 'reloaded without noting it');
  }],
  ['the page starts with no problem named, and hands the game\'s frame and more of its script through', async () => {
    const p = load({ prepare: (element) => { element('problem').dataset.problem = 'webgl'; } });
    check(!('problem' in p.element('problem').dataset), 'a problem named before any was met');
    check(p.booboo.context.frame() === null, 'a frame before the module runs');
    const asked = [];
    p.window.Module = { _booboo_web_frame: () => 42, ccall: (...a) => { asked.push(a); return 3; } };
    check(p.booboo.context.frame() === 42 && p.booboo.context.more(['tap 1 2']) === 3 &&
      same(asked, [['booboo_web_more', 'number', ['string'], ['tap 1 2']]]), `frame and more: ${JSON.stringify(asked)}`);
  }],
  ['asking for the context again where the browser throws says so and waits all the same', async () => {
    const p = load();
    p.canvas.getContext = () => ({ getExtension: () => ({ restoreContext: () => { throw new Error('no'); } }) });
    p.booboo.contextChanged('lost');
    p.booboo.contextChanged('restored');
    p.booboo.contextChanged('lost');
    p.element('context-again').click();
    check(p.warnings.includes('booboo: the drawing context cannot be asked for again: Error: no') &&
      p.element('html').dataset.context === 'waiting', `warned ${JSON.stringify(p.warnings)}`);
  }],
];

export async function tests() {
  return [...CASES, ...START_CASES, ...WORKER_CASES, ...MORE_CASES].map(([what, run]) => ({ name: `page rules: ${what}`, engines: ['chromium'], parallel: true, run }));
}
