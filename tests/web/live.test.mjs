// The live game on the real clock with real input: mouse, touch and keys reach the scenes, the back
// button stays in the game, settings survive a reload, a hidden page pauses, the canvas keeps its
// shape, the sound starts with the first gesture, and the offline copy starts the game.
import { execFileSync } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {
  ConsoleLog, Failure, LEVEL, MAIN, REGISTERED_MS, REPO, TREATMENT_LISTENS_MS, WASHING, actAndWaitForLoad,
  check, clickElement, framesLater, learnFor, openLive, placesOf, pressUntil, screenshotShowingGreen, setHidden, sleep,
  sleepUntil, waitRunning,
} from './lib.mjs';

// The game logs where each touch ended, in its design space.
const PLAY_TAPPED = 'wait 4.2\ntap @playButton\nwait 0.1\n';
const TOUCH_POINT = /log: Vec2\(\s*(-?\d+),\s*(-?\d+)\)/;

async function click(page, point) {
  await page.mouse.move(point.x, point.y);
  await page.mouse.down();
  await sleep(80);
  await page.mouse.up();
}

// Fingers on the page (page.touch), each held down until it is lifted.
class Fingers {
  constructor(page) {
    this.touch = page.touch;
  }

  down(id, point) {
    return this.touch.down(id, point);
  }

  move(id, point) {
    return this.touch.move(id, point);
  }

  up(id) {
    return this.touch.up(id);
  }

  async tap(point) {
    await this.down(0, point);
    await sleep(80);
    await this.up(0);
  }
}

// The live game up to the level screen, by mouse or by touch; resolves when it takes input.
async function toLevelScreen(t, page, log, press, since = 0) {
  const main = await log.waitFor('scene: MainScreen', { since, timeoutMs: 20000 });
  const places = await placesOf(t, page, MAIN);
  const play = await places('playButton');
  await sleepUntil(main.at + REGISTERED_MS);
  const { entry: level, since: pressed } = await pressUntil(t, log, () => press(play), 'scene: LevelScreen', 'play');
  // one press is one touch, where the test mode's tap on the same spot lands
  const ends = log.entries.slice(pressed).filter((e) => TOUCH_POINT.test(e.text));
  check(ends.length === 1, () => `one press on play ended ${ends.length} touches: ${ends.map((e) => e.text).join(' | ')}`);
  const want = TOUCH_POINT.exec((await learnFor(t, page, PLAY_TAPPED)).output.find((l) => TOUCH_POINT.test(l)));
  const got = TOUCH_POINT.exec(ends[0].text);
  check(Math.abs(got[1] - want[1]) <= 3 && Math.abs(got[2] - want[2]) <= 3,
    `the press landed at ${got[0].slice(5)} in the game, the test mode's tap at ${want[0].slice(5)}`);
  await sleepUntil(level.at + REGISTERED_MS);
  return level;
}

async function backToMain(t, log, press, how) {
  const { since } = await pressUntil(t, log, press, 'You pressed back button', how, 1500);
  await log.waitFor('scene: MainScreen', { since, timeoutMs: 3000 })
    .catch(() => { throw new Failure(`${how}: the level screen did not go back to the main screen`); });
}

// The looping source of a sound that is playing now, if any (Module.booAudio keeps them by id).
function loopingSourceOf(name) {
  const a = Module.booAudio;
  const s = a.sounds[name];
  if (!s || !s.buffer) return null;
  const source = Object.values(a.playing).find((src) => src.buffer === s.buffer && src.loop);
  return source ? { loopStart: source.loopStart, start: s.start } : null;
}

// Takes the shower head and moves it a little; its loop plays while it is held, which shows it
// was really taken. The scene may listen late on a busy machine, so a missed grab is repeated.
async function takeShower(t, page, hand) {
  for (let i = 1; ; ++i) {
    await hand.down();
    await sleep(50);
    await hand.move();
    const held = await page.waitForFunction(loopingSourceOf, 'shower.mp3', { timeout: 1500 }).catch(() => null);
    if (held) {
      if (i > 1) t.note(`the shower took ${i} grabs`);
      return held;
    }
    await hand.up();
    if (i >= 3) throw new Failure('the shower head could not be taken');
  }
}

async function mouseFlow(t) {
  const context = await t.context({ viewport: { width: 768, height: 1024 } });
  const { page, log } = await openLive(context, t.server.url);
  const url = page.url();
  const ways = [
    ['Escape', () => page.keyboard.press('Escape')],
    ['Backspace', () => page.keyboard.press('Backspace')],
    ['the browser back button', () => page.goBack()],
  ];
  let since = 0;
  for (const [how, press] of ways) {
    await toLevelScreen(t, page, log, (p) => click(page, p), since);
    since = log.mark();
    await backToMain(t, log, press, how);
    check(page.url() === url, `${how}: the page left the game for ${page.url()}`);
    const state = await page.evaluate(() => booboo.state);
    check(state === 'running', `${how}: the page is ${state}`);
  }
}

// A phone: Chromium emulates its pixel ratio, mobile viewport and touch screen, Firefox its
// pixel ratio; both send real touches.
const PHONE = { width: 390, height: 844 };
const TOUCH_CONTEXT = {
  chromium: { viewport: PHONE, deviceScaleFactor: 2, hasTouch: true, isMobile: true },
  firefox: { viewport: PHONE, deviceScaleFactor: 2 },
};

async function touchFlow(t) {
  const context = await t.context(TOUCH_CONTEXT[t.engine]);
  const { page, log } = await openLive(context, t.server.url);
  const fingers = new Fingers(page);
  await toLevelScreen(t, page, log, (p) => fingers.tap(p));
  const places = await placesOf(t, page, LEVEL);
  const leg = await places('legs[1]');
  const { entry: treatment } = await pressUntil(t, log, () => fingers.tap(leg), 'scene: PlayArea', 'finger 1');

  const at = await placesOf(t, page, WASHING);
  await sleepUntil(treatment.at + TREATMENT_LISTENS_MS);
  const shower = await at('shower');
  const levelButton = await at('levelButton');
  await takeShower(t, page, {
    down: () => fingers.down(0, shower),
    move: () => fingers.move(0, { x: shower.x - 20, y: shower.y + 30 }),
    up: () => fingers.up(0),
  });
  let since = log.mark();
  await fingers.down(1, levelButton);
  await sleep(80);
  await fingers.up(1);
  // frames after the second finger left, the first still holds the shower head: its loop plays
  await framesLater(page, 10);
  check(await page.evaluate(loopingSourceOf, 'shower.mp3'), 'the second finger took the shower head from the first');
  await fingers.up(0);
  // the game logs where the first finger ended, after it has heard the second one; a second
  // of frames later, a scene change the second finger made would be out
  await log.waitFor(TOUCH_POINT, { since, timeoutMs: 3000 })
    .catch(() => { throw new Failure('the first finger\'s touch never ended in the game'); });
  await framesLater(page, 60);
  await log.settle();
  check(!log.has('scene: LevelScreen', since), 'a second finger on the level button left the treatment scene');
  await sleep(500);
  since = log.mark();
  await fingers.tap(levelButton);
  await log.waitFor('scene: LevelScreen', { since, timeoutMs: 3000 })
    .catch(() => { throw new Failure('a single finger on the level button did not leave the treatment scene'); });
}

// IndexedDB's copy of the settings file, as the page's storage wrote it.
function storedSettings() {
  return new Promise((resolve) => {
    const open = indexedDB.open('/persist');
    open.onerror = () => resolve(null);
    open.onsuccess = () => {
      const db = open.result;
      if (!db.objectStoreNames.contains('FILE_DATA')) return resolve(null);
      const get = db.transaction('FILE_DATA').objectStore('FILE_DATA').get('/persist/settings.txt');
      get.onsuccess = () => {
        const entry = get.result;
        resolve(entry && entry.contents ? new TextDecoder().decode(entry.contents) : null);
        db.close();
      };
      get.onerror = () => resolve(null);
    };
  });
}

async function reloadKeepsSettings(t) {
  const context = await t.context({ viewport: { width: 768, height: 1024 } });
  const { page, log } = await openLive(context, t.server.url);
  const first = await page.evaluate(() => booboo.restoredSettings);
  check(first === null, `a fresh browser restored settings: ${JSON.stringify(first)}`);
  await toLevelScreen(t, page, log, (p) => click(page, p));
  const places = await placesOf(t, page, LEVEL);
  const leg = await places('legs[2]');
  // finger 2's first visit sets Level2, which every launch clears again
  await pressUntil(t, log, () => click(page, leg), 'scene: Fingure_2', 'finger 2');
  const file = await page.evaluate(() => Module.FS.readFile('/persist/settings.txt', { encoding: 'utf8' }));
  check(/^Level2=true$/m.test(file), `the settings file does not hold Level2=true: ${JSON.stringify(file)}`);
  const deadline = Date.now() + 5000;
  let stored = null;
  while (Date.now() < deadline && (stored = await page.evaluate(storedSettings)) !== file) await sleep(100);
  check(stored === file, `IndexedDB holds ${JSON.stringify(stored)}, the file ${JSON.stringify(file)}`);
  await page.reload();
  await waitRunning(page);
  const restored = await page.evaluate(() => booboo.restoredSettings);
  check(restored === file, `after the reload the page restored ${JSON.stringify(restored)}, not ${JSON.stringify(file)}`);
}

async function hiddenPagePauses(t) {
  const HIDDEN_MS = 3000;
  const context = await t.context({ viewport: { width: 768, height: 1024 } });
  const page = await context.newPage();
  const log = new ConsoleLog(page);
  await page.goto(t.server.url);
  const splash = await log.waitFor('scene: SplashActivity', { timeoutMs: 20000 });
  // a gesture on the splash (which has no listeners) lets the sound run
  await click(page, { x: 384, y: 100 });
  await page.waitForFunction(() => Module.booAudio.ctx.state === 'running', null, { timeout: 3000 })
    .catch(() => { throw new Failure('the sound did not start with the first gesture'); });
  await sleepUntil(splash.at + 800);
  const since = log.mark();
  await page.evaluate(setHidden, true);
  await page.waitForFunction(() => Module.booAudio.ctx.state === 'suspended', null, { timeout: 2000 })
    .catch(() => { throw new Failure('the sound did not stop while the page was hidden'); });
  await sleep(HIDDEN_MS);
  // the page drew on meanwhile: the game had its frames, and used none of them
  await framesLater(page, 30);
  await log.settle();
  check(!log.has(/^\[\d/, since), () => `the game went on while hidden: ${log.entries.slice(since).map((e) => e.text).join(' | ')}`);
  const shownAt = Date.now();
  await page.evaluate(setHidden, false);
  await page.waitForFunction(() => Module.booAudio.ctx.state === 'running', null, { timeout: 2000 })
    .catch(() => { throw new Failure('the sound did not come back with the page'); });
  const main = await log.waitFor('scene: MainScreen', { since, timeoutMs: 5000 });
  // the main screen comes at 2.0 s of the game's clock; hidden time must not count
  const gameSeconds = main.event.time;
  const realSeconds = (main.at - splash.at) / 1000;
  check(Math.abs(gameSeconds - 2.0) < 0.1, `the main screen came at ${gameSeconds} s of game time`);
  check(realSeconds > gameSeconds + (HIDDEN_MS - 500) / 1000,
    `the game clock ran while hidden: main screen ${realSeconds.toFixed(2)} s after the splash in real time`);
  check(main.at > shownAt, 'the main screen came while the page was hidden');
  t.note(`main screen at game ${gameSeconds.toFixed(3)} s, real ${realSeconds.toFixed(2)} s`);
}

// Device pixel ratios and turning the viewport need emulation: Chromium's (with a mobile
// viewport) and Firefox's; WebKit's screen is its viewport, at one pixel to the pixel.
const EMULATED = ['chromium', 'firefox'];
const LAYOUTS = [
  { name: 'portrait tablet', viewport: { width: 768, height: 1024 }, dpr: 1 },
  { name: 'landscape', viewport: { width: 1024, height: 768 }, dpr: 1 },
  { name: 'phone', viewport: { width: 390, height: 844 }, dpr: 3, mobile: true, engines: EMULATED },
  { name: 'turned while playing', viewport: { width: 768, height: 1024 }, dpr: 2, then: { width: 1024, height: 768 }, engines: EMULATED },
];

async function checkLayout(page, viewport, dpr, label) {
  // the page follows a new size at its resize event, the game at its next frame
  const deadline = Date.now() + 3000;
  let seen;
  for (;;) {
    seen = await page.evaluate(() => {
      const c = document.getElementById('canvas');
      const r = c.getBoundingClientRect();
      return { rect: { left: r.left, top: r.top, width: r.width, height: r.height }, layout: booboo.layout(), buffer: [c.width, c.height] };
    });
    const { rect } = seen;
    const want = [Math.round(rect.width * dpr), Math.round(rect.height * dpr)];
    const followed = seen.buffer[0] === want[0] && seen.buffer[1] === want[1];
    // the page lays the canvas out again when its resize event comes, which may be later
    const laidOut = rect.left + rect.width <= viewport.width && rect.top + rect.height <= viewport.height;
    if ((followed && laidOut) || Date.now() > deadline) break;
    await sleep(100);
  }
  const { rect, layout, buffer } = seen;
  const where = `${label}: canvas ${JSON.stringify(rect)} buffer ${buffer.join('x')}`;
  check(rect.width * 5 === rect.height * 3, `${where} is not 3:5`);
  check(rect.width === layout.cssWidth && rect.height === layout.cssHeight && rect.left === layout.left && rect.top === layout.top,
    `${where} differs from booboo.layout() ${JSON.stringify(layout)}`);
  const right = viewport.width - rect.left - rect.width;
  const bottom = viewport.height - rect.top - rect.height;
  check(rect.left >= 0 && rect.top >= 0 && right >= 0 && bottom >= 0, `${where} leaves the viewport`);
  check(Math.abs(rect.left - right) <= 1 && Math.abs(rect.top - bottom) <= 1, `${where} is not centred`);
  // as large as whole 3:5 steps allow
  check(right + rect.left < 3 || bottom + rect.top < 5, `${where} could be larger`);
  check(buffer[0] === Math.round(rect.width * dpr) && buffer[1] === Math.round(rect.height * dpr),
    `${where}: the drawing buffer is not at device pixels (×${dpr})`);
  return buffer;
}

async function layout(t, c) {
  const context = await t.context(t.engine === 'chromium'
    ? { viewport: c.viewport, deviceScaleFactor: c.dpr, isMobile: !!c.mobile, hasTouch: !!c.mobile }
    : { viewport: c.viewport, deviceScaleFactor: c.dpr });
  const { page, log } = await openLive(context, t.server.url);
  const buffer = await checkLayout(page, c.viewport, c.dpr, c.name);
  const size = await log.waitFor('WinSize');
  const m = /Width : ([\d.]+) \|\| Height : ([\d.]+)/.exec(size.text);
  check(m && Number(m[1]) === buffer[0] && Number(m[2]) === buffer[1], `the game was given ${size.text}, the buffer is ${buffer.join('x')}`);
  if (c.then) {
    await page.setViewportSize(c.then);
    await checkLayout(page, c.then, c.dpr, `${c.name}, then ${c.then.width}x${c.then.height}`);
  }
}

// A page whose AudioContext reports, without any call from the test, how it starts and changes,
// on window.audioWatch: an evaluation from the test would itself count as a gesture.
function watchAudio() {
  const seen = [];
  window.audioWatch = seen;
  const Real = window.AudioContext;
  window.AudioContext = class extends Real {
    constructor(...args) {
      super(...args);
      seen.push('created ' + this.state);
      this.addEventListener('statechange', () => seen.push(this.state));
    }
  };
  const start = AudioBufferSourceNode.prototype.start;
  AudioBufferSourceNode.prototype.start = function (...args) {
    seen.push('source starts' + (this.loop ? ' looping' : ''));
    return start.apply(this, args);
  };
}

// The audio watch's first line from `since` on that begins with `what`, waited for.
async function watched(page, what, { since = 0, timeoutMs = 15000 } = {}) {
  return page.waitForFunction(([w, from]) => window.audioWatch && window.audioWatch.slice(from).find((l) => l.startsWith(w)),
    [what, since], { timeout: timeoutMs, polling: 50 })
    .catch(() => null);
}

const watchMark = (page) => page.evaluate(() => (window.audioWatch || []).length);

// For each sound: the first frame it plays from, whether it is sound, and whether all before it
// is silence (the page's threshold).
function trimOf(name) {
  const QUIET = 1 / 4096;
  const s = Module.booAudio.sounds[name];
  if (!s || !s.buffer) return null;
  const b = s.buffer;
  const first = Math.round(s.start * b.sampleRate);
  const channels = Array.from({ length: b.numberOfChannels }, (_, c) => b.getChannelData(c));
  const level = (i) => Math.max(...channels.map((d) => Math.abs(d[i] || 0)));
  let skippedSound = false;
  for (let i = 0; i < first; ++i) if (level(i) > QUIET) skippedSound = true;
  return { first, startLevel: level(first), quiet: QUIET, skippedSound };
}

async function sound(t) {
  const context = await t.context({ viewport: { width: 768, height: 1024 } });
  t.server.prelude(watchAudio);
  const page = await context.newPage();
  const log = new ConsoleLog(page);
  await page.goto(t.server.url);
  const main = await log.waitFor('scene: MainScreen', { timeoutMs: 20000 });
  const created = await watched(page, 'created');
  check(created, 'no AudioContext was made');
  check(created.endsWith('suspended'), `the sound could start before any gesture: ${created}`);
  // the music is asked for at 2.2 s; with no gesture yet it must wait
  await page.waitForFunction(() => Module.booAudio.want && Module.booAudio.want.name === 'MUSIC.mp3', null, { timeout: 5000 })
    .catch(() => { throw new Failure('the game did not ask for its music'); });
  await framesLater(page, 10);
  check(!(await watched(page, 'source starts', { timeoutMs: 0 })), 'a sound started before the first gesture');
  const since = await watchMark(page);
  await click(page, { x: 384, y: 950 });
  check(await watched(page, 'running', { since, timeoutMs: 3000 }), 'the first gesture did not start the sound');
  check(await watched(page, 'source starts looping', { since, timeoutMs: 3000 }), 'the music did not start with the first gesture');
  const music = await page.evaluate(() => {
    const a = Module.booAudio;
    return a.music && { loop: a.music.loop, loopStart: a.music.loopStart, start: a.sounds['MUSIC.mp3'].start, want: a.want.name };
  });
  check(music && music.want === 'MUSIC.mp3' && music.loop, `no music playing: ${JSON.stringify(music)}`);
  check(music.loopStart === music.start, `the music loops from ${music.loopStart} s, not from its first sound at ${music.start} s`);

  // the sound switch mutes the music and brings it back
  const soundButton = await (await placesOf(t, page, MAIN))('soundButton');
  await sleepUntil(main.at + REGISTERED_MS);
  const musicLevel = () => page.evaluate(() => Module.booAudio.musicGain.gain.value);
  for (const want of [0, 1]) {
    await click(page, soundButton);
    const deadline = Date.now() + 3000;
    while ((await musicLevel()) !== want && Date.now() < deadline) await sleep(100);
    check((await musicLevel()) === want, `the sound switch left the music at ${await musicLevel()}, not ${want}`);
    await sleep(1100);  // the switch takes a second tap only after a second
  }

  // the shower's loop, heard while the shower head is held in the washing phase
  await toLevelScreen(t, page, log, (p) => click(page, p));
  const leg = await (await placesOf(t, page, LEVEL))('legs[1]');
  const { entry: treatment } = await pressUntil(t, log, () => click(page, leg), 'scene: PlayArea', 'finger 1');
  await sleepUntil(treatment.at + TREATMENT_LISTENS_MS);
  const shower = await (await placesOf(t, page, WASHING))('shower');
  const held = await takeShower(t, page, {
    down: () => page.mouse.move(shower.x, shower.y).then(() => page.mouse.down()),
    move: () => page.mouse.move(shower.x - 20, shower.y + 30, { steps: 5 }),
    up: () => page.mouse.up(),
  });
  await page.mouse.up();
  check(held.loopStart === held.start, `the shower loops from ${held.loopStart} s, not from its first sound at ${held.start} s`);

  for (const name of ['MUSIC.mp3', 'shower.mp3']) {
    const trim = await page.evaluate(trimOf, name);
    check(trim, `${name} was not decoded`);
    check(!trim.skippedSound, `${name}: the loop start skips sound`);
    check(trim.startLevel > trim.quiet, `${name}: the loop starts on silence (frame ${trim.first}, level ${trim.startLevel})`);
  }
  const gaps = await page.evaluate(() => Module.booAudio.gaps);
  t.note('leading silence ' + Object.entries(gaps).map(([n, g]) => `${n} ${g.leadMs.toFixed(1)} ms`).join(', '));
}

async function playAgain(t) {
  const context = await t.context({ viewport: { width: 768, height: 1024 } });
  const { page, log } = await openLive(context, t.server.url);
  const main = await log.waitFor('scene: MainScreen', { timeoutMs: 20000 });
  // A child has touched the game before pressing back; a browser (WebKit) keeps the back button
  // in the page only after that. The screen does not listen yet: the tap does nothing else.
  await click(page, { x: 384, y: 100 });
  await sleepUntil(main.at + REGISTERED_MS);
  const { since: pressed } = await pressUntil(t, log, () => page.goBack(), 'You pressed back button', 'the first back press', 1500);
  // a while of frames after the game heard it, it still runs
  await framesLater(page, 30);
  await log.settle();
  check(!log.has('exit:', pressed) && await page.evaluate(() => booboo.state === 'running'), 'the first back press ended the game');
  let since = log.mark();
  await page.goBack();
  await log.waitFor('exit: 0', { since, timeoutMs: 3000 })
    .catch(() => { throw new Failure('the second back press did not end the game'); });
  await page.waitForFunction(() => booboo.state === 'ended' && !document.getElementById('play-again').hidden, null, { timeout: 3000 })
    .catch(() => { throw new Failure('no play-again screen after the game ended'); });
  await screenshotShowingGreen(page, '#play-again-button');
  // the button keeps bouncing, so it is pressed where it is rather than waited on to stand still
  since = log.mark();
  await actAndWaitForLoad(page, () => clickElement(page, '#play-again-button'));
  await waitRunning(page);
  await log.waitFor('scene: SplashActivity', { since, timeoutMs: 5000 });
  check(await page.evaluate(() => document.getElementById('play-again').hidden), 'the play-again screen stayed after the reload');
}

// What the offline copy must hold to start the game.
const OFFLINE_FILES = ['/', '/index.html', '/page.js', '/booboo.js', '/booboo.wasm', '/booboo.data', '/build.json'];
// On a busy machine the worker's install (the whole game downloaded again) and an offline start
// take a while; these are waited for, never assumed.
const WORKER_MS = 60000;
const OFFLINE_START_MS = 60000;

// The paths in the page's offline copy once a worker is active and controls the page, else null.
async function offlineCopy() {
  const registration = await navigator.serviceWorker.getRegistration();
  if (!registration || !registration.active || !navigator.serviceWorker.controller) return null;
  const name = (await caches.keys()).find((n) => n.startsWith('booboo-'));
  if (!name) return null;
  return (await (await caches.open(name)).keys()).map((r) => new URL(r.url).pathname);
}

// What the worker hands out for each address of its offline copy, as SHA-256 of the bytes, with
// the server down: no byte of it can come from the network.
async function servedHashes() {
  const name = (await caches.keys()).find((n) => n.startsWith('booboo-'));
  const hex = (buffer) => Array.from(new Uint8Array(buffer), (b) => b.toString(16).padStart(2, '0')).join('');
  const out = {};
  for (const request of await (await caches.open(name)).keys()) {
    const response = await fetch(request.url, { cache: 'no-store' });
    out[new URL(request.url).pathname] = response.ok ? hex(await crypto.subtle.digest('SHA-256', await response.arrayBuffer())) : `status ${response.status}`;
  }
  return out;
}

// The worker serves the very bytes of the build's folder at every address it keeps.
async function checkServedBytes(page, site) {
  const served = await page.evaluate(servedHashes);
  const wrong = Object.entries(served).filter(([address, hash]) => {
    const file = path.join(site, address === '/' ? 'index.html' : address.slice(1));
    return !fs.existsSync(file) || crypto.createHash('sha256').update(fs.readFileSync(file)).digest('hex') !== hash;
  }).map(([address]) => address);
  check(Object.keys(served).length && !wrong.length, `the worker serves other bytes than ${site} for ${wrong.join(' ')}`);
}

async function offline(t) {
  const context = await t.context({ viewport: { width: 768, height: 1024 } });
  const { page } = await openLive(context, t.server.url);
  await waitOfflineCopy(page);
  // the worker answers from the next launch on, never in the middle of a visit
  await page.reload();
  await waitRunning(page, OFFLINE_START_MS);
  check(await page.evaluate(() => !!navigator.serviceWorker.controller), 'the second launch is not the service worker\'s');
  const cached = (await page.evaluate(offlineCopy)) || [];
  const missing = OFFLINE_FILES.filter((f) => !cached.includes(f));
  check(!missing.length, `the offline copy lacks ${missing.join(' ')} (${cached.join(' ')})`);
  await t.server.stop();
  const down = await fetch(t.server.url).then(() => false, () => true);
  check(down, 'the server still answers');
  await page.reload();
  await waitRunning(page, OFFLINE_START_MS);
  const fromWorker = await page.evaluate(() => !!navigator.serviceWorker.controller);
  check(fromWorker, 'the offline page is not the service worker\'s');
  await checkServedBytes(page, t.site);
  // back online, the page still starts (and may look for a new build)
  await t.server.start();
  await page.reload();
  await waitRunning(page, OFFLINE_START_MS);
  t.note(`${cached.length} files cached`);
}

// A mouse drag that leaves the canvas goes on outside it and ends where the button comes up:
// the game logs the end of every touch, here left of its design space.
async function dragLeavesTheCanvas(t) {
  const context = await t.context({ viewport: { width: 1024, height: 768 } });
  const { page, log } = await openLive(context, t.server.url);
  const main = await log.waitFor('scene: MainScreen', { timeoutMs: 20000 });
  await sleepUntil(main.at + REGISTERED_MS);
  const box = await page.evaluate(() => booboo.layout());
  const since = log.mark();
  await page.mouse.move(box.left + box.cssWidth * 0.5, box.top + box.cssHeight * 0.1);
  await page.mouse.down();
  await page.mouse.move(box.left * 0.5, box.top + box.cssHeight * 0.1, { steps: 8 });
  await page.mouse.up();
  const ended = await log.waitFor(TOUCH_POINT, { since, timeoutMs: 3000 })
    .catch(() => { throw new Failure('the drag released outside the canvas never ended'); });
  const x = Number(TOUCH_POINT.exec(ended.text)[1]);
  check(x < 0, `the drag ended at design x ${x}, not left of the canvas`);
  t.note(ended.text);
}

// Resolves when `fn` (async, in the page) holds; waitForFunction takes a promise for a true value.
async function pollPage(page, fn, arg, timeoutMs, what) {
  const deadline = Date.now() + timeoutMs;
  while (!(await page.evaluate(fn, arg).catch(() => false))) {
    if (Date.now() > deadline) throw new Failure(typeof what === 'function' ? await what() : what);
    await sleep(200);
  }
}

// Resolves when a worker keeps the running build offline.
function waitOfflineCopy(page) {
  return pollPage(page, async () => {
    const registration = await navigator.serviceWorker.getRegistration();
    if (!registration || !registration.active || registration.active.state !== 'activated') return false;
    return (await caches.keys()).includes('booboo-' + booboo.build);
  }, null, WORKER_MS, 'the service worker did not keep the build');
}

// The same module with one packaged file changed: a new build, with a version of its own.
function makeNewBuild(site) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'booboo-new-build-'));
  const assets = path.join(folder, 'assets');
  fs.cpSync(path.join(REPO, 'assets/game'), assets, { recursive: true });
  fs.appendFileSync(path.join(assets, 'Comfortaa-OFL.txt'), '\n');
  execFileSync('python3', [path.join(REPO, 'web/make_site.py'), site, path.join(folder, 'site'), assets]);
  return folder;
}

const versionOf = (site) => JSON.parse(fs.readFileSync(path.join(site, 'build.json'), 'utf8')).version;

function cacheNames(page) {
  return page.evaluate(async () => (await caches.keys()).filter((n) => n.startsWith('booboo-')).sort());
}

// A page the old build's worker serves finds the new build, which downloads meanwhile and runs
// at the next launch; its worker replaces the old offline copy, which then starts the new build
// with no network.
async function newBuildReplacesTheOld(t) {
  const folder = makeNewBuild(t.site);
  try {
    const oldVersion = versionOf(t.site), newVersion = versionOf(path.join(folder, 'site'));
    check(oldVersion !== newVersion, 'the new build has the old version');
    const context = await t.context({ viewport: { width: 768, height: 1024 } });
    const { page } = await openLive(context, t.server.url);
    await waitOfflineCopy(page);

    await t.server.stop();
    t.server.root = path.join(folder, 'site');
    await t.server.start();
    await page.reload();
    await waitRunning(page, OFFLINE_START_MS);
    await pollPage(page, async (version) => {
      const registration = await navigator.serviceWorker.getRegistration();
      return booboo.build === version || !!(registration && registration.waiting);
    }, newVersion, 90000, 'the new build did not download');
    await page.reload();
    // the waiting build takes over at this launch, with one reload before the game starts
    await page.waitForFunction((version) => window.booboo && booboo.build === version && booboo.state === 'running',
      newVersion, { timeout: 30000, polling: 100 }).catch(() => { throw new Failure('the second launch did not run the new build'); });
    const loaded = await page.evaluate(() => performance.getEntriesByType('resource').map((e) => e.name)
      .filter((n) => /booboo\.(data|wasm|js)\?v=/.test(n)));
    check(loaded.length === 3 && loaded.every((n) => n.endsWith('v=' + newVersion)),
      `the reloaded page did not run the new build: ${loaded.join(' ')}`);
    const want = ['booboo-' + newVersion];
    await pollPage(page, async (names) => JSON.stringify((await caches.keys())
      .filter((n) => n.startsWith('booboo-')).sort()) === JSON.stringify(names), want, WORKER_MS,
    async () => `caches ${(await cacheNames(page)).join(' ')}, not ${want}`);

    await t.server.stop();
    await page.reload();
    await waitRunning(page, OFFLINE_START_MS);
    await checkServedBytes(page, path.join(folder, 'site'));
    t.note(`${oldVersion} replaced by ${newVersion}`);
  } finally {
    fs.rmSync(folder, { recursive: true, force: true });
  }
}

// A visit prints nothing to the console but real problems: the game's lines, its own notes on
// standard error included, go to the page's lists.
async function quietConsole(t) {
  const context = await t.context({ viewport: { width: 768, height: 1024 } });
  const { page, log } = await openLive(context, t.server.url);
  await toLevelScreen(t, page, log, (p) => click(page, p));
  // the offline copy is registered after the first frame; a failure there would be a warning
  await page.waitForFunction(async () => !!(await navigator.serviceWorker.getRegistration()), null, { timeout: 20000 })
    .catch(() => { throw new Failure('the service worker was not registered'); });
  const seen = await page.evaluate(() => ({ console: booboo.console, errors: booboo.errors, output: booboo.output }));
  check(seen.console.length === 0, () => `the console got ${seen.console.map((c) => `${c.type}: ${c.text}`).join(' | ')}`);
  check(seen.errors.includes('D/main: game library loaded'), `the game's standard error is not kept: ${JSON.stringify(seen.errors)}`);
  check(seen.output.some((l) => l.includes('scene: LevelScreen')), 'the game\'s lines are not kept');
}

export async function tests() {
  return [
    { name: 'live mouse: play opens the level screen; Escape, Backspace and the back button return', run: mouseFlow },
    // WebKit's driver sends touches as a mouse
    { name: 'live touch: play, a finger, a second finger on the treatment scene', run: touchFlow, engines: Object.keys(TOUCH_CONTEXT) },
    { name: 'live reload keeps the saved settings', run: reloadKeepsSettings },
    { name: 'live a visit prints nothing to the console but real problems', run: quietConsole },
    { name: 'live hidden page stops the clock and the sound', run: hiddenPagePauses },
    ...LAYOUTS.map((c) => ({ name: `live layout: ${c.name}`, run: (t) => layout(t, c), engines: c.engines })),
    { name: 'live sound starts with the first gesture; loops start at their first sound', run: sound },
    { name: 'live back twice on the main screen ends the game; play again reloads it', run: playAgain },
    { name: 'live a mouse drag that leaves the canvas ends outside it', run: dragLeavesTheCanvas },
    { name: 'live offline: the stopped server does not stop the game', run: offline },
    { name: 'live a new build replaces the offline copy of the old one', run: newBuildReplacesTheOld, timeoutMs: 240000 },
  ];
}
