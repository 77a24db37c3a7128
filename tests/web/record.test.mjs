// A session a parent can send: the live page opened with ?record, played with the real mouse and
// keys, hands out its session as a script; the native headless runner, given the options the
// script's header names, prints exactly the page's event lines and the same final dump. The
// "Save recording" link is there only on such a page, and saves that same text.
import {
  Failure, LEVEL, MAIN, REGISTERED_MS, TREATMENT_LISTENS_MS, WASHING, canvasPixels, check, firstDifference, openLive,
  placesOf, pressUntil, runNative, setHidden, sleep, sleepUntil, splitLines,
} from './lib.mjs';

// The replay command a recording's header names.
const REPLAY_COMMAND = /^#\s+booboo --headless (.*) --script (\S+)$/m;

// The lines the game printed, as the native runner prints them on standard output: event lines
// (some, like "[1.000] sound-stop-all", have no text after their kind) and dumps.
const GAME_LINE = /^(\[\d+\.\d{3}\] |\{)/;
const gameLines = (lines) => lines.filter((line) => GAME_LINE.test(line));

async function openRecording(t, query) {
  const context = await t.context({ viewport: { width: 768, height: 1024 } });
  return openLive(context, t.server.url + query);
}

async function drag(page, from, to, steps = 6) {
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  for (let i = 1; i <= steps; ++i) {
    await sleep(40);
    await page.mouse.move(from.x + ((to.x - from.x) * i) / steps, from.y + ((to.y - from.y) * i) / steps);
  }
  await page.mouse.up();
}

const click = (page, point) => drag(page, point, point, 1);

// The recording so far and the game's lines up to the dump the page printed at that moment:
// from the page's own list of printed lines where it keeps the live game's, else its console.
async function takeRecording(page, log) {
  const since = log.mark();
  const { text, kept } = await page.evaluate(() => {
    const recording = window.booboo.recording();
    return { text: recording, kept: (window.booboo.output || []).slice() };
  });
  check(typeof text === 'string' && text.length > 0, `booboo.recording() gave ${JSON.stringify(text)}`);
  if (kept.length) {
    check(kept.at(-1).startsWith('{'), `booboo.recording() printed no dump: the last line is ${kept.at(-1)}`);
    return { text, lines: gameLines(kept) };
  }
  const dump = await log.waitFor(/^\{/, { since, timeoutMs: 5000 })
    .catch(() => { throw new Failure('booboo.recording() printed no dump'); });
  const printed = log.entries.slice(0, log.entries.indexOf(dump) + 1).map((e) => e.text);
  return { text, lines: gameLines(printed) };
}

// Takes the recording and replays it with the command its header names: the replay must print
// exactly the page's lines up to the dump the page printed when it handed the recording out.
async function replayAgrees(t, page, log) {
  const { text, lines } = await takeRecording(page, log);
  const command = REPLAY_COMMAND.exec(text);
  check(text.startsWith('# A session recorded in the browser page.') && command,
    () => `the header names no replay command: ${text.split('\n').slice(0, 6).join(' | ')}`);
  check(command[2] === 'booboo-session.script', `the header replays ${command[2]}`);
  check(text.endsWith('\ndump\nquit\n'), () => `the recording ends with ${JSON.stringify(text.slice(-40))}`);
  const pixels = await canvasPixels(page);
  check(command[1].startsWith(`--window ${pixels.width}x${pixels.height} --seed 1 --fps 60`),
    `the replay options ${command[1]} are not the page's canvas of ${pixels.width}x${pixels.height}`);
  const replay = await runNative(t.native, command[1].split(' '), text);
  check(replay.status === 0, `the replay ended with ${replay.status}: ${replay.stderr}`);
  const difference = firstDifference(splitLines(replay.stdout), lines);
  check(!difference, `the replay parts from the page at ${difference}`);
  return { text, lines };
}

async function recordedSessionReplays(t) {
  const { page, log } = await openRecording(t, '?record');
  const main = await log.waitFor('scene: MainScreen', { timeoutMs: 20000 });
  const onMain = await placesOf(t, page, MAIN);
  await sleepUntil(main.at + REGISTERED_MS);
  const { entry: level } = await pressUntil(t, log, async () => click(page, await onMain('playButton')), 'scene: LevelScreen', 'play');

  const onLevel = await placesOf(t, page, LEVEL);
  await sleepUntil(level.at + REGISTERED_MS);
  const { entry: treatment } = await pressUntil(t, log, async () => click(page, await onLevel('legs[1]')), 'scene: PlayArea', 'finger 1');

  const washing = await placesOf(t, page, WASHING);
  // The tablet turned: the canvas is laid out anew, yet its buffer, which the replay's window
  // is, keeps its size. (WebKit's driver cannot turn its screen; there the session stays upright.)
  const before = await canvasPixels(page);
  if (t.engine !== 'webkit') {
    const cssHeight = () => document.getElementById('canvas').getBoundingClientRect().height;
    const tall = await page.evaluate(cssHeight);
    await page.setViewportSize({ width: 1024, height: 768 });
    await page.waitForFunction((h) => document.getElementById('canvas').getBoundingClientRect().height < h, tall);
  }
  await sleepUntil(treatment.at + TREATMENT_LISTENS_MS);
  const shower = await washing('shower');
  // Its loop plays while the shower head is held: the touch landed where it was laid out.
  const { since: held } = await pressUntil(t, log, () => drag(page, shower, { x: shower.x - 120, y: shower.y + 160 }, 10),
    'sound-loop: shower.mp3', 'the shower after the turn');
  // let go, its loop stops in the page's sound as well as in the lines
  await log.waitFor('sound-stop: ', { since: held, timeoutMs: 3000 });
  const looping = await page.evaluate(() => Object.values(Module.booAudio.playing).filter((s) => s.loop).length);
  check(looping === 0, `${looping} loops still play after the shower was let go`);
  await drag(page, { x: shower.x - 60, y: shower.y + 200 }, { x: shower.x + 40, y: shower.y + 120 });
  // A trip to the background, and the back key once the page is past it.
  await page.evaluate(setHidden, true);
  await page.waitForFunction(() => document.hidden);
  await sleep(300);
  await page.evaluate(setHidden, false);
  await page.keyboard.press('Escape');
  await log.waitFor('You pressed back button', { timeoutMs: 3000 })
    .catch(() => { throw new Failure('the back key was not heard'); });
  await sleep(500);

  const realSeconds = await page.evaluate(() => (performance.now() - window.booboo.firstFrameMs) / 1000);
  const { text, lines } = await replayAgrees(t, page, log);
  for (const line of ['\ndown ', '\nmove ', '\nup ', '\nkey back\n', '\nbackground\n', '\nforeground\n']) {
    check(text.includes(line), `the recording has no ${JSON.stringify(line)} line`);
  }
  const pixels = await canvasPixels(page);
  check(pixels.width === before.width && pixels.height === before.height,
    `the canvas buffer went from ${before.width}x${before.height} to ${pixels.width}x${pixels.height}`);
  for (const seen of ['scene: LevelScreen', 'scene: PlayArea', 'You pressed back button']) {
    check(lines.some((l) => l.includes(seen)), `the session never showed ${seen}`);
  }
  const clock = JSON.parse(lines.at(-1)).time;
  t.note(`${lines.length - 1} event lines and the final dump alike, ${splitLines(text).length} script lines, ` +
    `${clock.toFixed(1)} s of game clock in ${realSeconds.toFixed(1)} s since the first frame`);

  // The link saves the very text the page hands out at that moment.
  const saved = await page.evaluate(async () => {
    const link = document.getElementById('save-recording');
    const expected = window.booboo.recording();
    link.addEventListener('click', (event) => event.preventDefault(), { once: true });
    link.dispatchEvent(new MouseEvent('click', { bubbles: true, cancelable: true }));
    const text = await (await fetch(link.href)).text();
    const box = link.getBoundingClientRect();
    const canvas = document.getElementById('canvas').getBoundingClientRect();
    return {
      same: text === expected,
      download: link.download,
      shown: !link.hidden && getComputedStyle(link).visibility === 'visible' && box.width > 0 && box.height > 0,
      below: box.top >= canvas.bottom && box.bottom <= window.innerHeight,
    };
  });
  check(saved.shown, 'the Save recording link is not shown');
  check(saved.below, 'the Save recording link is not below the canvas');
  check(saved.download === 'booboo-session.script', `the link saves as ${saved.download}`);
  check(saved.same, 'the saved file is not the recording');
}

// Where a driver sends real touches, several at once: Chromium with its touch screen emulated,
// Firefox as it is (WebKit's driver sends touches as a mouse).
const PHONE = { width: 390, height: 844 };
const TOUCH_CONTEXT = {
  chromium: { viewport: PHONE, hasTouch: true, isMobile: true },
  firefox: { viewport: PHONE },
};

// Fingers are touches 1 and up in the script, two at once among them.
async function recordedFingersReplay(t) {
  const context = await t.context(TOUCH_CONTEXT[t.engine]);
  const { page, log } = await openLive(context, t.server.url + '?record');
  const hand = page.touch;
  const tap = async (p) => {
    await hand.down(0, p);
    await sleep(80);
    await hand.up(0);
  };
  const main = await log.waitFor('scene: MainScreen', { timeoutMs: 20000 });
  const onMain = await placesOf(t, page, MAIN);
  await sleepUntil(main.at + REGISTERED_MS);
  const { entry: level } = await pressUntil(t, log, async () => tap(await onMain('playButton')), 'scene: LevelScreen', 'play');
  const onLevel = await placesOf(t, page, LEVEL);
  await sleepUntil(level.at + REGISTERED_MS);
  const [a, b] = [await onLevel('legs[2]'), await onLevel('legs[4]')];
  await hand.down(0, a);
  await hand.down(1, b);
  await sleep(60);
  await hand.move(1, { x: b.x + 10, y: b.y + 10 });
  await hand.up(0);
  await hand.up(1);
  await sleep(300);
  const { text } = await replayAgrees(t, page, log);
  check(/\ndown \S+ 1\n/.test(text) && /\ndown \S+ 2\n/.test(text) && /\nmove \S+ 2\n/.test(text),
    () => `the fingers are not touches 1 and 2: ${text.split('\n').filter((l) => /^(down|move|up)/.test(l)).join(' | ')}`);
}

async function noRecordingWithoutTheQuery(t) {
  const { page, log } = await openRecording(t, '');
  await log.waitFor('scene: SplashActivity', { timeoutMs: 20000 });
  const seen = await page.evaluate(() => ({
    link: !document.getElementById('save-recording').hidden,
    recording: typeof window.booboo.recording,
  }));
  check(!seen.link, 'the Save recording link shows on a page that does not record');
  check(seen.recording === 'undefined', 'booboo.recording is there on a page that does not record');
}

export async function tests() {
  return [
    { name: 'record: a live session with ?record replays headless to the same lines and dump; Save saves it', run: recordedSessionReplays, timeoutMs: 180000 },
    { name: 'record: a page without ?record neither records nor shows the link', run: noRecordingWithoutTheQuery },
    { name: 'record: fingers, two at once, replay as touches 1 and 2', run: recordedFingersReplay, engines: Object.keys(TOUCH_CONTEXT) },
  ];
}
