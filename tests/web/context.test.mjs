// A lost drawing context, as a phone takes it from a background tab: through WEBGL_lose_context on
// the game's own context, in the main screen (live), a treatment phase, the bandage chooser and in
// the middle of a painting (the test mode, kept after its script). While lost the game's clock
// stands still and the sound stops; once restored the page looks as it did and the painting is
// all there. A context that stays away gets a message after 5 s whose button brings it back
// without reloading the page.
import fs from 'node:fs';
import path from 'node:path';
import {
  Failure, REPO, SCRIPTS, check, decodePng, openLive, openTestMode, psnr, screenshotShowingGreen, setHidden, sleep,
} from './lib.mjs';

const SHOTS = process.env.BOOBOO_SHOTS || path.join(REPO, '..', 'shots');
const VIEWPORT = { width: 480, height: 800 };
const WINDOW = ['--window', '768x1024'];
// A restored frame is the same frame drawn again: only the browser's scaling may differ.
const SAME_FRAME_DB = 45;
// The live main screen moves on between the two screenshots (a few frames of its animations).
const SAME_SCREEN_DB = 22;
// The animation frames a lost game must let pass without stepping one of its own.
const TICKS_WHILE_LOST = 30;
const MESSAGE_AFTER_MS = 5000;

function save(t, name, png) {
  fs.mkdirSync(SHOTS, { recursive: true });
  fs.writeFileSync(path.join(SHOTS, `context-${name}-${t.engine || 'chromium'}.png`), png);
}

// The visit of finger 1 up to (and with) the line that matches `until`, its dumps left out.
function visitUntil(until) {
  const lines = fs.readFileSync(path.join(SCRIPTS, 'visit/finger1.script'), 'utf8').split('\n');
  const end = lines.findIndex((l) => until.test(l));
  if (end < 0) throw new Error(`no line ${until} in the visit`);
  return lines.slice(0, end + 1).filter((l) => l !== 'dump').join('\n') + '\n';
}

// The game's context lost (or restored) through the extension, as the browser does it itself.
function lose(page) {
  return page.evaluate(() => {
    const gl = document.getElementById('canvas').getContext('webgl');
    window.testLoseContext = gl.getExtension('WEBGL_lose_context');
    window.testLoseContext.loseContext();
    return !!window.testLoseContext;
  });
}

async function waitLost(page) {
  await page.waitForFunction(() => booboo.context.state === 'lost', null, { timeout: 5000, polling: 20 })
    .catch(() => { throw new Failure('the page never heard that the context was lost'); });
}

async function restore(page, restores = 1) {
  await page.evaluate(() => window.testLoseContext.restoreContext());
  await page.waitForFunction((n) => booboo.context.state === 'ok' && booboo.context.restores === n,
    restores, { timeout: 10000, polling: 20 })
    .catch(() => { throw new Failure('the context did not come back'); });
  // The calm screen is hidden as the page hears of the restore; a screenshot taken before the
  // browser has painted a frame since can still show it (WebKit on a busy machine did).
  await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
}

// Counts the page's animation frames from now: the browser is past that many refreshes.
function countTicks(page) {
  return page.evaluate(() => {
    window.testTicks = 0;
    const tick = () => {
      window.testTicks += 1;
      requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
  });
}

async function waitTicks(page, ticks) {
  await page.waitForFunction((n) => window.testTicks >= n, ticks, { timeout: 10000, polling: 20 });
}

const frameOf = (page) => page.evaluate(() => booboo.context.frame());
const screenShown = (page) => page.evaluate(() => ({
  screen: !document.getElementById('context-lost').hidden,
  card: !document.getElementById('context-card').hidden,
}));

// ---------- the live main screen ----------

async function liveMainScreen(t) {
  const context = await t.context({ viewport: VIEWPORT });
  const { page, log } = await openLive(context, t.server.url);
  // a gesture lets the sound run, so that its stopping shows
  await page.mouse.move(VIEWPORT.width / 2, 40);
  await page.mouse.down();
  await page.mouse.up();
  const main = await log.waitFor('scene: MainScreen', { timeoutMs: 20000 });
  await page.waitForFunction(() => Module.booAudio.ctx.state === 'running', null, { timeout: 5000 })
    .catch(() => { throw new Failure('the sound did not start with the first gesture'); });
  // well past the main screen's fade and its title growing in
  const shownFrame = Math.round((main.event.time + 3.0) * 60);
  await page.waitForFunction((f) => booboo.context.frame() > f, shownFrame, { timeout: 15000 });
  const before = await page.screenshot();
  save(t, 'main-before', before);

  await lose(page);
  await waitLost(page);
  const lostFrame = await frameOf(page);
  const since = log.mark();
  await countTicks(page);
  await waitTicks(page, TICKS_WHILE_LOST);
  check(await frameOf(page) === lostFrame, async () => `the clock ran while lost: frame ${lostFrame} -> ${await frameOf(page)}`);
  check(!log.has(/^\[\d/, since), 'the game printed event lines while its context was lost');
  check(await page.evaluate(() => Module.booAudio.ctx.state) === 'suspended', 'the sound went on while the context was lost');
  const shown = await screenShown(page);
  check(shown.screen && !shown.card, `while waiting the page should show its calm screen only: ${JSON.stringify(shown)}`);
  save(t, 'main-during', await page.screenshot());
  // the tab goes to the background and comes back, the context still lost: still nothing plays
  await page.evaluate(setHidden, true);
  await page.evaluate(setHidden, false);
  await countTicks(page);
  await waitTicks(page, TICKS_WHILE_LOST);
  check(await frameOf(page) === lostFrame, 'the clock ran when the page came back with its context still lost');
  check(await page.evaluate(() => Module.booAudio.ctx.state) === 'suspended',
    'the sound came back with the page while the context was still lost');

  await restore(page);
  const after = await page.screenshot();
  save(t, 'main-after', after);
  check(!(await screenShown(page)).screen, 'the calm screen stayed after the restore');
  const db = psnr(decodePng(before), decodePng(after));
  check(db >= SAME_SCREEN_DB, `after the restore the main screen looks different: ${db.toFixed(1)} dB`);
  await page.waitForFunction((f) => booboo.context.frame() > f + 10, lostFrame, { timeout: 5000 })
    .catch(() => { throw new Failure('the clock did not go on after the restore'); });
  await page.waitForFunction(() => Module.booAudio.ctx.state === 'running', null, { timeout: 3000 })
    .catch(() => { throw new Failure('the sound did not come back with the context'); });
  t.note(`main screen ${db.toFixed(1)} dB after the restore`);
}

// ---------- the 5 s message and its button ----------

async function messageAndRetry(t) {
  const context = await t.context({ viewport: VIEWPORT });
  const { page, log } = await openLive(context, t.server.url);
  await log.waitFor('scene: MainScreen', { timeoutMs: 20000 });
  const visit = await page.evaluate(() => {
    window.testVisit = Math.random();
    return { mark: window.testVisit, firstFrameMs: booboo.firstFrameMs };
  });
  await lose(page);
  await waitLost(page);
  const lostAt = Date.now();
  const lostFrame = await frameOf(page);
  await page.waitForFunction(() => !document.getElementById('context-card').hidden, null,
    { timeout: MESSAGE_AFTER_MS + 5000, polling: 50 })
    .catch(() => { throw new Failure(`no message ${MESSAGE_AFTER_MS + 5000} ms after the loss`); });
  const waited = Date.now() - lostAt;
  check(waited >= MESSAGE_AFTER_MS - 300, `the message came after ${waited} ms, before ${MESSAGE_AFTER_MS}`);
  check(await frameOf(page) === lostFrame, 'the clock ran while the message was shown');
  // the child sees the button that the card talks of
  const message = await screenshotShowingGreen(page, '#context-again');
  save(t, 'message', message.png);

  // the child presses the big button
  const button = await page.evaluate(() => {
    const box = document.getElementById('context-again').getBoundingClientRect();
    return { x: box.left + box.width / 2, y: box.top + box.height / 2, w: box.width, h: box.height };
  });
  check(button.w >= 96 && button.h >= 96, `the button is small for a child: ${button.w} x ${button.h}`);
  await page.mouse.move(button.x, button.y);
  await page.mouse.down();
  await sleep(60);
  await page.mouse.up();
  await page.waitForFunction(() => booboo.context.state === 'ok' && booboo.context.retries === 1, null,
    { timeout: 10000, polling: 20 })
    .catch(() => { throw new Failure('the button did not bring the context back'); });
  const kept = await page.evaluate(() => ({ mark: window.testVisit, firstFrameMs: booboo.firstFrameMs }));
  check(kept.mark === visit.mark && kept.firstFrameMs === visit.firstFrameMs, 'the page was loaded again');
  check(!(await screenShown(page)).screen, 'the message stayed after the context came back');
  await page.waitForFunction((f) => booboo.context.frame() > f + 10, lostFrame, { timeout: 5000 })
    .catch(() => { throw new Failure('the clock did not go on after the button'); });
  save(t, 'message-after', await page.screenshot());
  t.note(`message after ${waited} ms, its button painted in screenshot ${message.shots}`);
}

// ---------- kept test-mode games ----------

// Lost and restored in the kept game: nothing plays meanwhile, and the same frame comes back.
async function loseAndRestoreKept(t, page, name) {
  const before = await page.screenshot();
  save(t, `${name}-before`, before);
  const frame = await frameOf(page);
  const printed = await page.evaluate(() => booboo.output.length);
  await lose(page);
  await waitLost(page);
  const refused = await page.evaluate(() => booboo.context.more('frames 30\ndump\n'));
  check(refused === 3, `a script piece while lost gave ${refused}, not 3 (refused)`);
  check(await frameOf(page) === frame, 'the clock ran while the context was lost');
  check(await page.evaluate(() => booboo.output.length) === printed, 'the game printed while its context was lost');
  save(t, `${name}-during`, await page.screenshot());
  await restore(page);
  const after = await page.screenshot();
  save(t, `${name}-after`, after);
  const db = psnr(decodePng(before), decodePng(after));
  check(db >= SAME_FRAME_DB, `after the restore the ${name} looks different: ${db.toFixed(1)} dB`);
  check(await frameOf(page) === frame, 'the restore stepped the clock');
  const status = await page.evaluate(() => booboo.context.more('frames 2\n'));
  check(status === 0 && await frameOf(page) === frame + 2, 'the game did not go on after the restore');
  t.note(`${name} ${Number.isFinite(db) ? db.toFixed(1) + ' dB' : 'identical'}`);
  return { before, after };
}

async function openKept(t, script) {
  const context = await t.context({ viewport: VIEWPORT });
  const run = await openTestMode(context, t.server.url, script, WINDOW, { keep: true, timeoutMs: 120000 });
  check(run.status === 0, `the script failed: ${run.errors.join(' | ')}`);
  return run.page;
}

async function treatmentPhase(t) {
  // washing finger 1, part of the dirt gone
  const page = await openKept(t, visitUntil(/^move 659,508$/));
  await loseAndRestoreKept(t, page, 'treatment');
}

async function bandageChooser(t) {
  const page = await openKept(t, visitUntil(/^tap @bandageThumbs\[3\]$/));
  await loseAndRestoreKept(t, page, 'chooser');
}

// Pixels of the canvas's rows at the window's y, in a screenshot of the page.
async function canvasRow(page, png, windowY) {
  const box = await page.evaluate(() => {
    const c = document.getElementById('canvas');
    const r = c.getBoundingClientRect();
    return { left: r.left, top: r.top, width: r.width, height: r.height, bufferHeight: c.height };
  });
  const picture = decodePng(png);
  const y = Math.round(box.top + (windowY * box.height) / box.bufferHeight);
  const row = [];
  for (let x = Math.ceil(box.left); x < Math.floor(box.left + box.width); ++x) {
    const at = (y * picture.width + x) * 4;
    row.push([picture.rgba[at], picture.rgba[at + 1], picture.rgba[at + 2]]);
  }
  return row;
}

// The patch being painted, in window pixels (the picture the paint shows through).
const PATCH = [250, 540, 520, 720];

// A window rectangle of the canvas, cut from a screenshot of the page, as decodePng gives it.
async function canvasCrop(page, png, [x0, y0, x1, y1]) {
  const box = await page.evaluate(() => {
    const c = document.getElementById('canvas');
    const r = c.getBoundingClientRect();
    return { left: r.left, top: r.top, sx: r.width / c.width, sy: r.height / c.height };
  });
  const picture = decodePng(png);
  const left = Math.round(box.left + x0 * box.sx), top = Math.round(box.top + y0 * box.sy);
  const width = Math.round((x1 - x0) * box.sx), height = Math.round((y1 - y0) * box.sy);
  const rgba = Buffer.alloc(width * height * 4);
  for (let y = 0; y < height; ++y) {
    const from = ((top + y) * picture.width + left) * 4;
    picture.rgba.copy(rgba, y * width * 4, from, from + width * 4);
  }
  return { width, height, rgba };
}

function differing(a, b) {
  let n = 0;
  for (let i = 0; i < a.length; ++i) {
    if (Math.abs(a[i][0] - b[i][0]) + Math.abs(a[i][1] - b[i][1]) + Math.abs(a[i][2] - b[i][2]) > 60) ++n;
  }
  return n;
}

async function midPainting(t) {
  // the painting popup, open and not yet painted
  const page = await openKept(t, visitUntil(/^tap @pencils\[2\]$/));
  const blank = await page.screenshot();
  // one stroke finished, a second one under the finger
  const status = await page.evaluate(() => booboo.context.more(
    'drag 214,590 554,590 0.5\ntap @pencils[7]\ndown 214,626\nframes 1\nmove 300,626\nframes 1\nmove 380,626\nframes 1\n'));
  check(status === 0, `painting failed: ${status}`);
  const { before, after } = await loseAndRestoreKept(t, page, 'painting');
  const patchDb = psnr(await canvasCrop(page, before, PATCH), await canvasCrop(page, after, PATCH));
  check(patchDb >= SAME_FRAME_DB, `after the restore the painted patch looks different: ${patchDb.toFixed(1)} dB`);
  const painted = [];
  for (const y of [590, 626]) {
    const unpainted = await canvasRow(page, blank, y);
    const b = differing(unpainted, await canvasRow(page, before, y));
    const a = differing(unpainted, await canvasRow(page, after, y));
    check(b > 40, `row ${y}: only ${b} painted pixels before the loss`);
    check(a >= b - 2, `row ${y}: ${b} painted pixels before the loss, ${a} after the restore`);
    painted.push(a);
  }
  // the stroke under the finger goes on into the restored painting
  const more = await page.evaluate(() => booboo.context.more('move 470,626\nframes 1\nup 470,626\nframes 1\n'));
  check(more === 0, `the stroke did not go on: ${more}`);
  const finished = await page.screenshot();
  save(t, 'painting-finished', finished);
  const grown = differing(await canvasRow(page, blank, 626), await canvasRow(page, finished, 626));
  check(grown > painted[1] + 20, `the stroke did not grow after the restore: ${painted[1]} -> ${grown} pixels`);
  check(differing(await canvasRow(page, before, 590), await canvasRow(page, finished, 590)) <= 2,
    'the finished stroke changed when the next one went on');
  t.note(`painted pixels on the two rows: ${painted.join(', ')}, then ${grown}`);
}

// Strokes painted in the moment between the context going and the page hearing of it (the
// browser tells the page later): enough of them to need a read-back, which a lost context answers
// with nothing. After the restore the painting is the one a page that lost nothing shows.
async function strokesAsTheContextGoes(t) {
  const open = visitUntil(/^tap @pencils\[2\]$/);
  const sweeps = Array.from({ length: 14 }, (_, i) => (i % 2
    ? 'drag 554,600 214,610 0.5\n' : 'drag 214,580 554,590 0.5\n')).join('') + 'frames 1\n';
  const untouched = await openKept(t, open);
  check(await untouched.evaluate((lines) => booboo.context.more(lines), sweeps) === 0, 'painting failed');
  const expected = await untouched.screenshot();

  const page = await openKept(t, open);
  const status = await page.evaluate((lines) => {
    const gl = document.getElementById('canvas').getContext('webgl');
    window.testLoseContext = gl.getExtension('WEBGL_lose_context');
    window.testLoseContext.loseContext();
    // the page has not heard of it yet where the browser tells it later
    return booboo.context.more(lines);
  }, sweeps);
  await waitLost(page);
  await restore(page);
  // A browser that tells the page at once leaves nothing painted into the lost context: the
  // strokes come after the restore instead.
  check(status === 0 || status === 3, `painting as the context went gave ${status}`);
  if (status === 3) {
    check(await page.evaluate((lines) => booboo.context.more(lines), sweeps) === 0, 'painting failed after the restore');
  }
  const after = await page.screenshot();
  save(t, 'late-strokes-after', after);
  const db = psnr(await canvasCrop(page, expected, PATCH), await canvasCrop(page, after, PATCH));
  check(db >= SAME_FRAME_DB, `the strokes painted as the context went are not all there: ${db.toFixed(1)} dB`);
  check(psnr(decodePng(expected), decodePng(after)) >= SAME_FRAME_DB, 'the page looks different after the restore');
  t.note(status === 0 ? `painted into the lost context, then ${Number.isFinite(db) ? db.toFixed(1) + ' dB' : 'identical'}`
    : 'the page heard of the loss at once: nothing was painted into it');
}

export function tests() {
  return [
    { name: 'context lost and restored: live main screen', run: liveMainScreen, timeoutMs: 90000 },
    { name: 'context lost for good: the message and its button', run: messageAndRetry, timeoutMs: 90000 },
    { name: 'context lost and restored: a treatment phase', run: treatmentPhase, parallel: true, timeoutMs: 150000 },
    { name: 'context lost and restored: the bandage chooser', run: bandageChooser, parallel: true, timeoutMs: 150000 },
    { name: 'context lost and restored: mid-painting', run: midPainting, parallel: true, timeoutMs: 150000 },
    { name: 'context lost and restored: strokes painted as it goes', run: strokesAsTheContextGoes, parallel: true, timeoutMs: 150000 },
  ];
}
