// Debian's Chromium through playwright-core (CDP), headless. Beside the common page, a context
// and a page here keep `.raw` (Playwright's own objects) for the few checks that need what only
// Chromium offers: touch through CDP, device-scale and mobile emulation, network control.
import fs from 'node:fs';
import path from 'node:path';
import { chromium } from 'playwright-core';
import { Page, evaluation } from './common.mjs';

export const LAUNCH_ARGS = [
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  '--no-first-run',
];

export function findChromium() {
  if (process.env.BOOBOO_CHROMIUM) return process.env.BOOBOO_CHROMIUM;
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) {
      const candidate = path.join(dir, name);
      try {
        fs.accessSync(candidate, fs.constants.X_OK);
        return candidate;
      } catch {}
    }
  }
  throw new Error('no chromium on PATH; set BOOBOO_CHROMIUM to its executable');
}

class ChromiumBackend {
  constructor(raw) {
    this.raw = raw;
    this.fingers = new Map();
  }

  async session() {
    if (!this.cdp) this.cdp = this.raw.context().newCDPSession(this.raw);
    return this.cdp;
  }

  // Touch points through the DevTools protocol, which can hold several fingers down at once.
  async sendTouch(type) {
    const cdp = await this.session();
    const touchPoints = [...this.fingers].map(([id, p]) => ({ x: p.x, y: p.y, id }));
    await cdp.send('Input.dispatchTouchEvent', { type, touchPoints });
  }

  touchDown(id, point) {
    this.fingers.set(id, point);
    return this.sendTouch('touchStart');
  }

  touchMove(id, point) {
    this.fingers.set(id, point);
    return this.sendTouch('touchMove');
  }

  // CDP's touchEnd carries no points and ends every finger; a finger lifted while others stay
  // down is a touchMove without it, which CDP sends as that one finger's release.
  touchUp(id) {
    this.fingers.delete(id);
    return this.sendTouch(this.fingers.size ? 'touchMove' : 'touchEnd');
  }

  async goto(url) {
    await this.raw.goto(url);
  }

  async reload() {
    await this.raw.reload();
  }

  async goBack() {
    await this.raw.goBack();
  }

  url() {
    return this.raw.url();
  }

  // Playwright's own evaluation counts as a gesture; this one does not.
  async evaluate(source, arg) {
    const cdp = await this.session();
    const r = await cdp.send('Runtime.evaluate', {
      expression: evaluation(source, arg), awaitPromise: true, returnByValue: true, userGesture: false,
    });
    if (r.exceptionDetails) {
      const e = r.exceptionDetails;
      throw new Error(`in the page: ${(e.exception && e.exception.description) || e.text}`);
    }
    return JSON.parse(r.result.value).value;
  }

  mouseMove(x, y) {
    return this.raw.mouse.move(x, y);
  }

  mouseDown() {
    return this.raw.mouse.down();
  }

  mouseUp() {
    return this.raw.mouse.up();
  }

  keyPress(key) {
    return this.raw.keyboard.press(key);
  }

  screenshot() {
    return this.raw.screenshot();
  }

  setViewportSize(size) {
    return this.raw.setViewportSize(size);
  }

  close() {
    return this.raw.close().catch(() => {});
  }
}

function wrap(rawPage, { allowFailedLoads }) {
  const page = new Page('chromium', new ChromiumBackend(rawPage));
  page.raw = rawPage;
  rawPage.on('pageerror', (e) => page.record.add('uncaught', e.message));
  rawPage.on('crash', () => page.record.add('uncaught', 'the page crashed'));
  rawPage.on('console', (m) => {
    if (m.type() !== 'error') return;
    // the browser's own line for a resource a test broke on purpose
    if (allowFailedLoads && /^Failed to load resource\b/.test(m.text())) return;
    page.record.add('error', m.text());
  });
  return page;
}

class ChromiumContext {
  constructor(raw, options) {
    this.raw = raw;
    this.options = options;
    this.pages = [];
    this.byRaw = new Map();
    // a page the site opens itself is watched as well
    raw.on('page', (p) => this.adopt(p));
  }

  adopt(rawPage) {
    if (this.byRaw.has(rawPage)) return this.byRaw.get(rawPage);
    const page = wrap(rawPage, this.options);
    this.byRaw.set(rawPage, page);
    this.pages.push(page);
    return page;
  }

  async newPage() {
    return this.adopt(await this.raw.newPage());
  }

  // The common page of a Playwright page of this context.
  pageOf(rawPage) {
    return this.adopt(rawPage);
  }

  async close() {
    await Promise.all(this.pages.map((p) => p.record.stop()));
    await this.raw.close().catch(() => {});
  }
}

export async function launch({ args = [] } = {}) {
  const raw = await chromium.launch({ executablePath: findChromium(), args: [...LAUNCH_ARGS, ...args] });
  return {
    engine: 'chromium',
    raw,
    // every option Playwright's newContext takes; all engines take {viewport}
    async newContext(contextOptions = {}, runOptions = {}) {
      return new ChromiumContext(await raw.newContext(contextOptions), runOptions);
    },
    close: () => raw.close().catch(() => {}),
  };
}
