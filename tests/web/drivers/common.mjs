// What every engine's page has in common, over a small backend each driver gives
// (goto, reload, goBack, url, close, evaluate of a function's source, pointer, keys, screenshot):
// waiting on a function, mouse moves in steps, and the record of what the page itself reported
// on window.booboo (the game's lines, its console warnings and errors, uncaught exceptions),
// read by polling, so that it works where a driver has no console events.

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

export class Failure extends Error {}

const POLL_MS = 50;

// An expression that runs a function's source on one argument and comes back as JSON text. The
// drivers run it as no gesture of the user's: a look at the page must not count as a touch (it
// would let the sound start, say).
export function evaluation(source, arg) {
  return `(async () => JSON.stringify({ value: (await (${source})(${JSON.stringify(arg === undefined ? null : arg)})) ?? null }))()`;
}

const EVENT = /^\[(\d+\.\d{3})\] ([a-z-]+): ?(.*)$/;

// {time, kind, text} of an event line such as "[3.517] scene: LevelScreen fade 0.5", else null.
export function parseEvent(line) {
  const m = EVENT.exec(line);
  return m ? { time: Number(m[1]), kind: m[2], text: m[3] } : null;
}

// Reads what is new on window.booboo since the counts given, for the document it was counted in
// (a reload or a navigation starts a new document with lists of its own).
function readReport([origin, nOut, nErr, nCon, withOutput]) {
  const b = window.booboo;
  if (!b || !Array.isArray(b.console)) return null;
  // as text: a number may come back from a driver rounded, and then match nothing
  const here = String(performance.timeOrigin);
  if (here !== origin) nOut = nErr = nCon = 0;
  return {
    origin: here,
    from: [nOut, nErr, nCon],
    out: withOutput ? b.output.slice(nOut) : [],
    nOut: withOutput ? b.output.length : nOut,
    err: withOutput ? b.errors.slice(nErr) : [],
    nErr: withOutput ? b.errors.length : nErr,
    con: b.console.slice(nCon),
  };
}

// What a page reported, in the order it was read: {type, text, at} where type is 'log' (a line
// the game printed), 'stderr' (its standard error), 'warning' or 'error' (the console) or
// 'uncaught'.
export class PageRecord {
  constructor(page) {
    this.page = page;
    this.entries = [];
    this.listeners = new Set();
    this.origin = null;
    this.counts = [0, 0, 0];
    this.withOutput = false;
    this.running = false;
    this.stopped = false;
  }

  add(type, text) {
    const entry = { type, text, at: Date.now(), event: type === 'log' ? parseEvent(text) : null };
    this.entries.push(entry);
    for (const listener of [...this.listeners]) listener(entry);
  }

  // The game's lines are read only once someone reads the log: a script's dumps are large.
  wantOutput() {
    if (this.withOutput) return;
    this.withOutput = true;
    this.counts[0] = 0;
    this.counts[1] = 0;
    // what was already printed in this document comes now, after the console lines read so far
  }

  start() {
    if (this.running || this.stopped) return;
    this.running = true;
    this.loop = (async () => {
      while (!this.stopped) {
        await this.poll();
        await sleep(POLL_MS);
      }
    })();
  }

  // One read at a time: two at once would both take the same new lines.
  poll() {
    this.polling = (this.polling || Promise.resolve()).then(() => this.pollOnce());
    return this.polling;
  }

  async pollOnce() {
    let report;
    try {
      report = await this.page.backend.evaluate(String(readReport),
        [this.origin, this.counts[0], this.counts[1], this.counts[2], this.withOutput], { quiet: true });
    } catch {
      return;  // between documents, or closed
    }
    if (!report) return;
    if (report.origin !== this.origin) {
      this.origin = report.origin;
      this.counts = [0, 0, 0];
    }
    // What is new is decided here, by place in the lists: a report that starts before what was
    // read already (the page took this document for another) adds only what follows.
    const fresh = (list, i) => list.slice(Math.max(0, this.counts[i] - report.from[i]));
    for (const c of fresh(report.con, 2)) this.add(c.type, c.text);
    for (const line of fresh(report.out, 0)) this.add('log', line);
    for (const line of fresh(report.err, 1)) this.add('stderr', line);
    this.counts = [
      Math.max(this.counts[0], report.nOut),
      Math.max(this.counts[1], report.nErr),
      Math.max(this.counts[2], report.from[2] + report.con.length),
    ];
  }

  // Reads what is there now; for the end of a test and before the page leaves its document.
  async flush() {
    if (!this.running || this.stopped) return;
    await this.poll();
  }

  async stop() {
    if (this.stopped) return;
    await this.flush();
    this.stopped = true;
    await this.loop;
  }

  problems() {
    return this.entries.filter((e) => e.type === 'error' || e.type === 'uncaught')
      .map((e) => `${e.type === 'error' ? 'console error' : 'uncaught'}: ${e.text.split('\n')[0]}`);
  }
}

// The page every test sees. `backend` does the engine's part.
export class Page {
  constructor(engine, backend) {
    this.engine = engine;
    this.backend = backend;
    this.record = new PageRecord(this);
    this.closed = false;
    this.mouse = {
      move: (x, y, { steps = 1 } = {}) => this.moveMouse(x, y, steps),
      down: () => this.backend.mouseDown(),
      up: () => this.backend.mouseUp(),
      click: async (x, y) => {
        await this.moveMouse(x, y, 1);
        await this.backend.mouseDown();
        await this.backend.mouseUp();
      },
    };
    this.keyboard = { press: (key) => this.backend.keyPress(key) };
    // Fingers, where the driver can send touches (not WebKit's, whose touches come as a mouse):
    // down(id, {x, y}), move(id, {x, y}), up(id), several at once.
    this.touch = backend.touchDown ? {
      down: (id, point) => this.backend.touchDown(id, point),
      move: (id, point) => this.backend.touchMove(id, point),
      up: (id) => this.backend.touchUp(id),
    } : null;
    this.mouseAt = { x: 0, y: 0 };
  }

  async moveMouse(x, y, steps) {
    const from = this.mouseAt;
    for (let i = 1; i <= steps; ++i) {
      const px = from.x + ((x - from.x) * i) / steps;
      const py = from.y + ((y - from.y) * i) / steps;
      await this.backend.mouseMove(px, py);
    }
    this.mouseAt = { x, y };
  }

  async goto(url) {
    await this.record.flush();
    await this.backend.goto(url);
    this.record.start();
  }

  async reload() {
    await this.record.flush();
    await this.backend.reload();
  }

  async goBack() {
    await this.record.flush();
    await this.backend.goBack();
  }

  url() {
    return this.backend.url();
  }

  evaluate(fn, arg) {
    return this.backend.evaluate(String(fn), arg === undefined ? null : arg);
  }

  // Resolves with fn(arg)'s value once it is truthy.
  async waitForFunction(fn, arg, { timeout = 30000, polling = 100 } = {}) {
    const deadline = Date.now() + timeout;
    const source = String(fn);
    let last = null;
    for (;;) {
      try {
        const value = await this.backend.evaluate(source, arg === undefined ? null : arg, { quiet: true });
        if (value) return value;
      } catch (e) {
        last = e;
      }
      if (Date.now() > deadline) {
        throw new Failure(`waited ${timeout} ms in vain for ${source.slice(0, 80)}${last ? ` (${String(last.message || last).split('\n')[0]})` : ''}`);
      }
      await sleep(typeof polling === 'number' ? polling : 50);
    }
  }

  screenshot() {
    return this.backend.screenshot();
  }

  setViewportSize(size) {
    return this.backend.setViewportSize(size);
  }

  async close() {
    if (this.closed) return;
    this.closed = true;
    await this.record.stop();
    await this.backend.close();
  }
}
