// The browser backend as the engine sees it: the touches, keys and page-life changes it receives
// (written down exactly by a recording page, in the canvas's buffer pixels), the drawing buffer's
// size in the test mode, what a finished test-mode game still answers, and the sound's state
// when a hidden page and a lost drawing context come together.
import { check, ConsoleLog, framesLater, openTestMode, setHidden, waitRunning } from './lib.mjs';

// The events of a recorded script, without its comments, frames and ending.
function eventLines(text) {
  return text.split('\n').filter((l) => l && !l.startsWith('#') && !/^(frames \d+|dump|quit)$/.test(l));
}

// Everything the page hands the engine, in one burst while the splash screen (which answers
// nothing, not even the back key) is up: the mouse on the canvas and off it, a right button,
// fingers of which only the changed ones count, a cancelled finger, keys (only released ones,
// only those the game knows), the browser's back button, and the page hidden and shown by its
// pagehide and pageshow events with the mouse held, which lets the mouse go.
function sendEverything() {
  const canvas = document.getElementById('canvas');
  const box = canvas.getBoundingClientRect();
  const at = (x, y) => ({ clientX: box.left + x, clientY: box.top + y, bubbles: true, cancelable: true });
  const mouse = (target, type, x, y, button = 0) => target.dispatchEvent(new MouseEvent(type, { ...at(x, y), button }));
  mouse(canvas, 'mousedown', 5, 5, 2);
  mouse(document, 'mouseup', 5, 5, 2);
  mouse(canvas, 'mousedown', 10, 20);
  mouse(document, 'mousemove', 30, 50);
  mouse(document, 'mouseup', -5, 60);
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

async function inputAsTheEngineGetsIt(t) {
  // landscape, so the canvas stands away from the page's left edge, at two device pixels a pixel
  const context = await t.context({ viewport: { width: 1000, height: 700 }, deviceScaleFactor: 2 });
  const page = await context.newPage();
  const log = new ConsoleLog(page);
  await page.goto(t.server.url + '?record');
  await waitRunning(page);
  const sent = await page.evaluate(sendEverything);
  check(sent.buffer === 2 && sent.left > 0, `the canvas is not where the test needs it: ${JSON.stringify(sent)}`);
  // the back button: the page's history entry below catches it
  const before = await page.evaluate(() => history.length);
  await page.evaluate(() => history.back());
  await log.waitFor('key back', { timeoutMs: 5000 }).catch(() => {});
  await framesLater(page, 5);
  const text = await page.evaluate(() => booboo.recording());
  const want = [
    'down 20,40', 'move 60,100', 'up -10,120',
    'down 100,100 1', 'down 120,140 2', 'move 130,150 2', 'up 100,100 1', 'cancel 130,150 2',
    'key menu', 'key space', 'key enter', 'key back',
    'down 80,80', 'cancel 80,80', 'background', 'foreground',
    'key back',
  ];
  const got = eventLines(text);
  check(JSON.stringify(got) === JSON.stringify(want),
    () => `the engine got:\n       ${got.join(' | ')}\n     not:\n       ${want.join(' | ')}`);
  // a press is a gesture: it tops the page's own history entries up to three, for browsers that
  // skip the entries pushed without one
  const afterGesture = await page.evaluate(() => ({ depth: history.state && history.state.depth, length: history.length }));
  t.note(`history before the back press ${before}, after ${JSON.stringify(afterGesture)}`);
  check(sent.state && sent.state.booboo && sent.state.depth === 3,
    `after a gesture the page's history entry is ${JSON.stringify(sent.state)}, not the third of its own`);
}

// The buffer takes the test window's size even where one side already has it; a game not kept
// (or kept after a failed script) is gone: more() answers 2 and a lost context reaches nobody.
const FINISHED = [
  { window: '600x900', keep: false, script: 'wait 0.5\n', status: 0 },
  { window: '480x1000', keep: false, script: 'wait 0.5\n', status: 0 },
  { window: '600x1000', keep: true, script: 'wait 0.5\nwiggle\n', status: 2 },
];

async function finishedTestGames(t) {
  const context = await t.context({ viewport: { width: 600, height: 1000 } });
  for (const c of FINISHED) {
    const { page, status } = await openTestMode(context, t.server.url, c.script, ['--window', c.window], { keep: c.keep });
    check(status === c.status, `${c.window}: status ${status}`);
    const seen = await page.evaluate(async () => {
      const canvas = document.getElementById('canvas');
      const size = `${canvas.width}x${canvas.height}`;
      const more = booboo.context.more('wait 1\n');
      const gl = canvas.getContext('webgl');
      const lost = new Promise((resolve) => canvas.addEventListener('webglcontextlost', resolve, { once: true }));
      gl.getExtension('WEBGL_lose_context').loseContext();
      await lost;
      return { size, more, losses: booboo.context.losses, state: booboo.context.state };
    });
    check(seen.size === c.window, `${c.window}: the drawing buffer is ${seen.size}`);
    check(seen.more === 2, `${c.window}: more() of a game not kept answered ${seen.more}, not 2`);
    check(seen.losses === 0 && seen.state === 'ok', `${c.window}: the ended game still heard the context go: ${JSON.stringify(seen)}`);
    await page.close();
  }
}

// Sound waits for both the page and the drawing context: shown while the context is still
// lost stays silent; the context back while hidden stays silent until shown.
async function soundWaitsForPageAndContext(t) {
  const context = await t.context({ viewport: { width: 768, height: 1024 } });
  const page = await context.newPage();
  await page.goto(t.server.url);
  await waitRunning(page);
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
}

export async function tests() {
  return [
    // the device pixel ratio is emulated, and the fingers made as Touch objects, in Chromium
    { name: 'platform: what the engine receives from the page, point by point', run: inputAsTheEngineGetsIt, engines: ['chromium'] },
    { name: 'platform: a finished test-mode game: its buffer, more() and a lost context', run: finishedTestGames, parallel: true },
    { name: 'platform: the sound waits for both the page and the drawing context', run: soundWaitsForPageAndContext },
  ];
}
