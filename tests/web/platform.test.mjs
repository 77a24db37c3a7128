// The browser backend as the engine sees it: the touches, keys and page-life changes it receives
// (written down exactly by a recording page, in the canvas's buffer pixels), the drawing buffer's
// size in the test mode, what a finished test-mode game still answers, and the sound's state
// when a hidden page and a lost drawing context come together.
import {
  check, ConsoleLog, framesLater, LEVEL, MAIN, openTestMode, placesOf, pressUntil, REGISTERED_MS, setHidden, sleepUntil, waitRunning,
} from './lib.mjs';

// The events of a recorded script, without its comments, frames and ending.
function eventLines(text) {
  return text.split('\n').filter((l) => l && !l.startsWith('#') && !/^(frames \d+|dump|quit)$/.test(l));
}

// Everything the page hands the engine, in one burst while the splash screen (which answers
// nothing, not even the back key) is up: the mouse on the canvas and off it, a right button,
// fingers of which only the changed ones count, a cancelled finger, keys (only released ones,
// only those the game knows), the browser's back button, and the page hidden and shown by its
// pagehide and pageshow events with the mouse held, which lets the mouse go.
function sendEverything(part) {
  const canvas = document.getElementById('canvas');
  const box = canvas.getBoundingClientRect();
  const at = (x, y) => ({ clientX: box.left + x, clientY: box.top + y, bubbles: true, cancelable: true });
  const mouse = (target, type, x, y, button = 0) => target.dispatchEvent(new MouseEvent(type, { ...at(x, y), button }));
  if (part === 'mouse') {
    mouse(canvas, 'mousedown', 5, 5, 2);
    mouse(document, 'mouseup', 5, 5, 2);
    mouse(canvas, 'mousedown', 10, 20);
    mouse(document, 'mousemove', 30, 50);
    mouse(document, 'mouseup', -5, 60);
    return { buffer: canvas.width / box.width, left: box.left };
  }
  if (part === 'hidden canvas') {
    // a canvas laid out at no size still turns the held mouse's moves into points
    canvas.style.display = 'none';
    return null;
  }
  if (part === 'moved off a hidden canvas') {
    mouse(document, 'mousemove', 15, 25);
    canvas.style.display = '';
    mouse(document, 'mouseup', 15, 25);
    return { x: box.left + 15, y: box.top + 25 };
  }
  const finger = (id, x, y) => new Touch({ identifier: id, target: canvas, ...at(x, y) });
  const touch = (type, touches, changed) => canvas.dispatchEvent(new TouchEvent(type,
    { touches, changedTouches: changed, targetTouches: touches, bubbles: true, cancelable: true }));
  const a = finger(7, 50, 50);
  const b = finger(9, 60, 70);
  const b2 = finger(9, 65, 75);
  touch('touchstart', [a], [a]);
  touch('touchstart', [a, b], [b]);
  touch('touchmove', [a, b2], [b2]);
  touch('touchend', [b2], [a]);
  touch('touchcancel', [], [b2]);
  for (const key of ['ContextMenu', ' ', 'Enter', 'a', 'Escape']) {
    for (const type of ['keydown', 'keyup']) document.dispatchEvent(new KeyboardEvent(type, { key, bubbles: true, cancelable: true }));
  }
  document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Backspace', bubbles: true, cancelable: true }));
  mouse(canvas, 'mousedown', 40, 40);
  window.dispatchEvent(new PageTransitionEvent('pagehide', { persisted: true }));
  window.dispatchEvent(new PageTransitionEvent('pageshow', { persisted: true }));
  return { buffer: canvas.width / box.width, left: box.left, state: history.state };
}

// The page lays the canvas out twice as large, where it stands; the buffer keeps its size.
function layOutTwiceAsLarge() {
  const canvas = document.getElementById('canvas');
  const box = canvas.getBoundingClientRect();
  canvas.style.width = 2 * box.width + 'px';
  canvas.style.height = 2 * box.height + 'px';
  return `${canvas.width}x${canvas.height}`;
}

async function inputAsTheEngineGetsIt(t) {
  // landscape, so the canvas stands away from the page's left edge, at two device pixels a pixel
  const context = await t.context({ viewport: { width: 1000, height: 700 }, deviceScaleFactor: 2 });
  const page = await context.newPage();
  const log = new ConsoleLog(page);
  await page.goto(t.server.url + '?record');
  await waitRunning(page);
  // a recording runs one frame of the clock per frame due, never ahead of real time; the page
  // heard of its first frame once
  const [f0, t0, first] = await page.evaluate(() => [booboo.context.frame(), performance.now(), booboo.firstFrameMs]);
  await framesLater(page, 40);
  const [f1, t1, still] = await page.evaluate(() => [booboo.context.frame(), performance.now(), booboo.firstFrameMs]);
  check(f1 > f0 && f1 - f0 <= ((t1 - t0) * 60) / 1000 + 2,
    `${f1 - f0} frames of the clock in ${(t1 - t0).toFixed(0)} ms of real time`);
  check(first === still, `the page was told of a first frame at ${first} ms and again at ${still} ms`);
  // before any gesture the page stands on a history entry of its own, one above its first
  const start = await page.evaluate(() => ({ state: history.state, length: history.length }));
  check(start.state && start.state.booboo && start.state.depth === 1, `before any gesture the history entry is ${JSON.stringify(start.state)}`);
  const mouse = await page.evaluate(sendEverything, 'mouse');
  check(mouse.buffer === 2 && mouse.left > 0, `the canvas is not where the test needs it: ${JSON.stringify(mouse)}`);
  const buffer = await page.evaluate(layOutTwiceAsLarge);
  await framesLater(page, 3);
  const sent = await page.evaluate(sendEverything, 'rest');
  check(sent.buffer === 1, `the buffer did not keep its size (${buffer}) when the canvas was laid out larger: ${JSON.stringify(sent)}`);
  const afterGesture = await page.evaluate(() => ({ state: history.state, length: history.length }));
  // the back button, four times: the page's entries below catch it, down to its first, which is
  // topped up again at once; a gesture after the first tops the entries up again, in place of
  // the one gone
  await page.evaluate(() => {
    window.testPops = 0;
    window.addEventListener('popstate', () => ++window.testPops);
  });
  const gesture = () => page.evaluate(() => {
    document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Shift', bubbles: true }));
    return { depth: history.state && history.state.depth, length: history.length };
  });
  const depths = [];
  for (let n = 1; n <= 4; ++n) {
    await page.evaluate(() => history.back());
    await page.waitForFunction((k) => window.testPops >= k, n, { timeout: 5000, polling: 20 });
    depths.push(await page.evaluate(() => history.state && history.state.depth));
    if (n === 1) depths.push(await gesture());
  }
  const wantDepths = [2, { depth: 3, length: afterGesture.length }, 2, 1, 1];
  check(JSON.stringify(depths) === JSON.stringify(wantDepths), `after each back press the page stood at its entries ${JSON.stringify(depths)}, not ${JSON.stringify(wantDepths)}`);
  // an entry of the page's that says no depth (an older build's) counts as its first
  const older = await page.evaluate(() => {
    history.replaceState({ booboo: true }, '');
    return history.length;
  });
  const topped = await gesture();
  check(topped.depth === 3 && topped.length === older + 2, `a gesture on an entry without a depth left ${JSON.stringify(topped)}, from ${older} entries`);
  await page.evaluate(() => {
    const canvas = document.getElementById('canvas');
    const box = canvas.getBoundingClientRect();
    canvas.dispatchEvent(new MouseEvent('mousedown', { clientX: box.left + 15, clientY: box.top + 25, bubbles: true, button: 0 }));
  });
  await page.evaluate(sendEverything, 'hidden canvas');
  await framesLater(page, 3);
  const off = await page.evaluate(sendEverything, 'moved off a hidden canvas');
  await framesLater(page, 5);
  const text = await page.evaluate(() => booboo.recording());
  const want = [
    'down 20,40', 'move 60,100', 'up -10,120',
    'down 50,50 1', 'down 60,70 2', 'move 65,75 2', 'up 50,50 1', 'cancel 65,75 2',
    'key menu', 'key space', 'key enter', 'key back',
    'down 40,40', 'cancel 40,40', 'background', 'foreground',
    'key back', 'key back', 'key back', 'key back',
    'down 15,25', `move ${off.x},${off.y}`, `up ${off.x},${off.y}`,
  ];
  const got = eventLines(text);
  check(JSON.stringify(got) === JSON.stringify(want),
    () => `the engine got:\n       ${got.join(' | ')}\n     not:\n       ${want.join(' | ')}`);
  // a press is a gesture: it tops the page's own history entries up to three, for browsers that
  // skip the entries pushed without one
  check(sent.state && sent.state.booboo && sent.state.depth === 3 && afterGesture.length === start.length + 2,
    `after a gesture the page's history entry is ${JSON.stringify(sent.state)}, not the third of its own, with ${afterGesture.length - start.length} entries more`);
}

// The buffer takes the test window's size even where one side already has it; a game not kept
// (or kept after a failed script) is gone: more() answers 2 and a lost context reaches nobody.
const FINISHED = [
  { window: '600x900', keep: false, script: 'wait 0.5\n', status: 0 },
  { window: '480x1000', keep: false, script: 'wait 0.5\n', status: 0 },
  { window: '600x1000', keep: true, script: 'wait 0.5\nwiggle\n', status: 2 },
  { window: '600x1000', keep: true, script: 'wait 0.5\n', status: 0, kept: true },
];

async function finishedTestGames(t) {
  const context = await t.context({ viewport: { width: 600, height: 1000 } });
  for (const c of FINISHED) {
    const { page, status } = await openTestMode(context, t.server.url, c.script, ['--window', c.window], { keep: c.keep });
    check(status === c.status, `${c.window}: status ${status}`);
    const seen = await page.evaluate(async () => {
      const canvas = document.getElementById('canvas');
      const size = `${canvas.width}x${canvas.height}`;
      const more = booboo.context.more('wait 1\ndump\n');
      // its lines are out by the time more() returns
      const dumped = (booboo.output.at(-1) || '').startsWith('{');
      const gl = canvas.getContext('webgl');
      const lost = new Promise((resolve) => canvas.addEventListener('webglcontextlost', resolve, { once: true }));
      gl.getExtension('WEBGL_lose_context').loseContext();
      await lost;
      return { size, more, dumped, losses: booboo.context.losses, state: booboo.context.state, moreWhileLost: booboo.context.more('wait 1\n') };
    });
    check(seen.size === c.window, `${c.window}: the drawing buffer is ${seen.size}`);
    if (c.kept) {
      check(seen.more === 0 && seen.dumped, `a kept game's more() answered ${seen.more}, its dump ${seen.dumped ? '' : 'not '}out`);
      check(seen.losses === 1 && seen.moreWhileLost === 3, `a kept game and a lost context: ${JSON.stringify(seen)}`);
    } else {
      check(seen.more === 2, `${c.window}: more() of a game not kept answered ${seen.more}, not 2`);
      check(seen.losses === 0 && seen.state === 'ok', `${c.window}: the ended game still heard the context go: ${JSON.stringify(seen)}`);
    }
    await page.close();
  }
}

// Test-mode runs that end before their script does: each still ends, with its status; a bad
// option shows the page's "crash" message as well.
const CANNOT_RUN = [
  { what: 'a script that cannot be read', args: ['--script', '/no/such.script'], status: 2, error: "booboo: --script: cannot read '/no/such.script'" },
  { what: 'an option the game does not know', args: ['--wobble'], status: 2, problem: 'crash', error: '--wobble' },
  { what: '--help', args: ['--help'], status: 0 },
  // the game ends the application (back twice on the main screen) in the middle of its script
  { what: 'a script whose game ends', args: [], script: 'wait 4.2\nkey back\nframes 2\nkey back\nwait 2\ndump\n', status: 0, output: 'exit: 0' },
];

async function runsThatCannotStart(t) {
  const context = await t.context({ viewport: { width: 600, height: 1000 } });
  for (const c of CANNOT_RUN) {
    const { page, status, errors, output } = await openTestMode(context, t.server.url, c.script || 'wait 1\n', ['--window', '600x1000', ...c.args], { timeoutMs: 30000 });
    const problem = await page.evaluate(() => booboo.state === 'problem' && document.getElementById('problem').dataset.problem);
    check(status === c.status, `${c.what}: status ${status}, not ${c.status}`);
    check(problem === (c.problem || false), `${c.what}: the page shows ${JSON.stringify(problem)}`);
    check(!c.error || errors.some((l) => l.includes(c.error)), `${c.what}: no line naming it among ${JSON.stringify(errors)}`);
    check(!c.output || output.at(-1).endsWith(c.output), `${c.what}: its last line is ${JSON.stringify(output.at(-1))}`);
    await page.close();
  }
}

// Sound waits for both the page and the drawing context: shown while the context is still
// lost stays silent; the context back while hidden stays silent until shown.
async function soundWaitsForPageAndContext(t) {
  const context = await t.context({ viewport: { width: 768, height: 1024 } });
  t.server.prelude(() => {
    // the first frame is drawn as the game starts, not at the next animation frame
    const animationFrame = window.requestAnimationFrame.bind(window);
    const state = () => window.booboo && window.booboo.state;
    window.requestAnimationFrame = (callback) => animationFrame((time) => {
      const before = state();
      callback(time);
      if (before !== 'running' && state() === 'running') window.testStartedInAnAnimationFrame = true;
    });
    // a browser that reports no pixel ratio draws at one pixel a CSS pixel
    Object.defineProperty(window, 'devicePixelRatio', { configurable: true, get: () => 0 });
    // the sizes of the files handed to the decoder; the first (the music) does not decode
    window.testDecodes = [];
    const decode = AudioContext.prototype.decodeAudioData;
    AudioContext.prototype.decodeAudioData = function (bytes, decoded, failed) {
      window.testDecodes.push(bytes.byteLength);
      if (window.testDecodes.length > 1) return decode.call(this, bytes, decoded, failed);
      setTimeout(() => failed(new DOMException('not a sound', 'EncodingError')));
      return undefined;
    };
  });
  const page = await context.newPage();
  const log = new ConsoleLog(page);
  await page.goto(t.server.url);
  // the live clock follows real time: the main screen comes 2 s after the splash
  const splash = await log.waitFor('scene: SplashActivity', { timeoutMs: 20000 });
  const main = await log.waitFor('scene: MainScreen', { timeoutMs: 10000 });
  const realSeconds = (main.at - splash.at) / 1000;
  check(!(await page.evaluate(() => window.testStartedInAnAnimationFrame)), 'the first frame waited for an animation frame');
  const firstFrameMs = await page.evaluate(() => booboo.firstFrameMs);
  check(realSeconds > 1.5 && realSeconds < 3.5, `the main screen came ${realSeconds.toFixed(2)} s after the splash`);
  const muted = () => page.evaluate(() => Module.booAudio.hidden);
  const lose = () => page.evaluate(() => {
    window.testLoseContext = document.getElementById('canvas').getContext('webgl').getExtension('WEBGL_lose_context');
    window.testLoseContext.loseContext();
  });
  const restore = async () => {
    await page.evaluate(() => window.testLoseContext.restoreContext());
    await page.waitForFunction(() => booboo.context.state === 'ok', null, { timeout: 5000, polling: 50 });
  };
  const lost = () => page.waitForFunction(() => booboo.context.state === 'lost', null, { timeout: 5000, polling: 50 });

  await lose();
  await lost();
  check(await muted(), 'the sound went on with the context lost');
  await page.evaluate(setHidden, true);
  await page.evaluate(setHidden, false);
  check(await muted(), 'the sound came back with the page while the context was still lost');
  await restore();
  check(!(await muted()), 'the sound did not come back with the context');

  await lose();
  await lost();
  await page.evaluate(setHidden, true);
  await restore();
  check(await muted(), 'the sound came back with the context while the page was hidden');
  await page.evaluate(setHidden, false);
  check(!(await muted()), 'the sound did not come back with the page');
  const frame = await page.evaluate(() => booboo.context.frame());
  await framesLater(page, 10);
  check(await page.evaluate(() => booboo.context.frame()) > frame, 'the clock did not go on');

  // the buffer follows the canvas's box at the next frame, one side changed at a time too
  const buffer = () => page.evaluate(() => {
    const c = document.getElementById('canvas');
    const r = c.getBoundingClientRect();
    return { buffer: `${c.width}x${c.height}`, box: `${Math.round(r.width)}x${Math.round(r.height)}` };
  });
  const first = await buffer();
  check(first.buffer === first.box, `the buffer is ${first.buffer} for a box of ${first.box}`);
  for (const side of ['width', 'height']) {
    await page.evaluate((s) => {
      const c = document.getElementById('canvas');
      c.style[s] = c.getBoundingClientRect()[s] - 30 + 'px';
    }, side);
    await framesLater(page, 3);
    const seen = await buffer();
    check(seen.buffer === seen.box, `with its ${side} changed the box is ${seen.box}, the buffer ${seen.buffer}`);
  }
  // laid out at no size, it still has a buffer of one pixel
  await page.evaluate(() => { document.getElementById('canvas').style.display = 'none'; });
  await framesLater(page, 3);
  const none = await buffer();
  check(none.buffer === '1x1', `a canvas laid out at no size has a buffer of ${none.buffer}`);
  await page.evaluate(() => {
    const c = document.getElementById('canvas');
    c.style.width = c.style.height = c.style.display = '';
    window.dispatchEvent(new Event('resize'));
  });
  await framesLater(page, 3);

  // each file goes to the decoder once, however often it is played: the music, asked for again
  // on the way back to the main screen, and the buttons' tap; the one that does not decode is
  // one warning naming it, and the game plays on
  const press = async (p) => {
    await page.mouse.move(p.x, p.y);
    await page.mouse.down();
    await page.mouse.up();
  };
  const onMain = await placesOf(t, page, MAIN);
  await sleepUntil(main.at + REGISTERED_MS);
  const { entry: level } = await pressUntil(t, log, async () => press(await onMain('playButton')), 'scene: LevelScreen', 'play');
  await placesOf(t, page, LEVEL);
  await sleepUntil(level.at + REGISTERED_MS);
  check(await page.evaluate(() => booboo.firstFrameMs) === firstFrameMs, 'the page was told of a first frame again');
  const { entry: back } = await pressUntil(t, log, () => page.keyboard.press('Escape'), 'scene: MainScreen', 'back');
  await page.waitForFunction((f) => booboo.context.frame() > f + 30, await page.evaluate(() => booboo.context.frame()), { timeout: 5000, polling: 50 });
  const heard = await page.evaluate(() => ({ decodes: window.testDecodes, want: Module.booAudio.want && Module.booAudio.want.name }));
  check(heard.want === 'MUSIC.mp3', `the music was not asked for again on the main screen: ${JSON.stringify(heard)}`);
  check(heard.decodes.length >= 2 && new Set(heard.decodes).size === heard.decodes.length,
    `the decoder was given files of ${JSON.stringify(heard.decodes)} bytes: one of them twice`);
  await log.settle();
  const warnings = log.entries.filter((e) => e.text.includes('cannot decode'));
  check(warnings.length === 1 && warnings[0].text.includes('MUSIC.mp3'),
    () => `warnings about the sound that does not decode: ${JSON.stringify(warnings.map((e) => e.text))}`);
  t.note(`back on the main screen at ${back.event.time} s of the game`);
}

export async function tests() {
  return [
    // the device pixel ratio is emulated, and the fingers made as Touch objects, in Chromium
    { name: 'platform: what the engine receives from the page, point by point', run: inputAsTheEngineGetsIt, engines: ['chromium'] },
    { name: 'platform: a finished test-mode game: its buffer, more() and a lost context', run: finishedTestGames, parallel: true },
    { name: 'platform: test-mode runs that end before their script still end for the page, with their status', run: runsThatCannotStart, parallel: true },
    { name: 'platform: the live page: its clock, its buffer, and sound that waits for both the page and the drawing context', run: soundWaitsForPageAndContext },
  ];
}
