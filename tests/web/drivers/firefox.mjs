// Debian's Firefox ESR through puppeteer-core over WebDriver BiDi. Headless Firefox has no WebGL
// here, so it runs headful on a virtual display of its own, with a PulseAudio null sink for its
// AudioContext (both started by the runner and named by the environment it passes in).
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';
import { Page, evaluation } from './common.mjs';

export const FIREFOX = process.env.BOOBOO_FIREFOX || '/usr/bin/firefox-esr';

// Keys as the W3C actions name them.
const KEYS = { Escape: 'Escape', Backspace: 'Backspace', Enter: 'Enter' };

const DEFAULT_VIEWPORT = { width: 1280, height: 720 };

class FirefoxBackend {
  constructor(raw) {
    this.raw = raw;
    this.touches = new Map();
  }

  async goto(url) {
    await this.raw.goto(url, { waitUntil: 'load' });
  }

  async reload() {
    await this.raw.reload({ waitUntil: 'load' });
  }

  async goBack() {
    // a history entry of the same document brings no navigation to wait for
    await Promise.race([this.raw.goBack({ waitUntil: 'load' }).catch(() => {}), new Promise((r) => setTimeout(r, 1000))]);
  }

  url() {
    return this.raw.url();
  }

  // puppeteer's own evaluation counts as a gesture; this one, straight over BiDi, does not.
  async evaluate(source, arg) {
    const realm = this.raw.mainFrame().mainRealm().realm;
    const r = await realm.evaluate(evaluation(source, arg), true, { userActivation: false, resultOwnership: 'none' });
    if (r.type === 'exception') throw new Error(`in the page: ${r.exceptionDetails.text}`);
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
    return this.raw.keyboard.press(KEYS[key] || key);
  }

  async touchDown(id, { x, y }) {
    this.touches.set(id, await this.raw.touchscreen.touchStart(x, y));
  }

  async touchMove(id, { x, y }) {
    await this.touches.get(id).move(x, y);
  }

  async touchUp(id) {
    const touch = this.touches.get(id);
    this.touches.delete(id);
    await touch.end();
  }

  async screenshot() {
    return Buffer.from(await this.raw.screenshot({ type: 'png' }));
  }

  setViewportSize(size) {
    return this.raw.setViewport({ ...this.raw.viewport(), ...size });
  }

  close() {
    return this.raw.close().catch(() => {});
  }
}

class FirefoxContext {
  constructor(raw, options, runOptions) {
    this.raw = raw;
    // {viewport, deviceScaleFactor}: BiDi emulates the pixel ratio as well
    this.viewport = { ...(options.viewport || DEFAULT_VIEWPORT), deviceScaleFactor: options.deviceScaleFactor || 1 };
    this.runOptions = runOptions;
    this.pages = [];
  }

  async newPage() {
    // a window of its own: a tab behind another would get no animation frames
    const raw = await this.raw.newPage({ type: 'window' });
    await raw.setViewport(this.viewport);
    const page = new Page('firefox', new FirefoxBackend(raw));
    page.raw = raw;
    raw.on('pageerror', (e) => page.record.add('uncaught', String(e.message || e)));
    raw.on('console', (m) => {
      if (m.type() !== 'error') return;
      if (this.runOptions.allowFailedLoads && /^Failed to load resource\b|NetworkError/.test(m.text())) return;
      page.record.add('error', m.text());
    });
    this.pages.push(page);
    return page;
  }

  async close() {
    await Promise.all(this.pages.map((p) => p.record.stop()));
    await this.raw.close().catch(() => {});
  }
}

export async function launch({ env = process.env, prefs = {} } = {}) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'booboo-firefox-'));
  const raw = await puppeteer.launch({
    browser: 'firefox',
    executablePath: FIREFOX,
    headless: false,
    userDataDir: profile,
    // no crash reporter of its own outliving the browser
    env: { ...env, MOZ_CRASHREPORTER_DISABLE: '1' },
    args: ['--width=1900', '--height=1500'],
    defaultViewport: null,
    protocolTimeout: 120000,
    extraPrefsFirefox: {
      // the tests make their own windows; nothing of the browser's own may come between
      'browser.shell.checkDefaultBrowser': false,
      'datareporting.policy.dataSubmissionEnabled': false,
      'toolkit.telemetry.reportingpolicy.firstRun': false,
      'browser.aboutwelcome.enabled': false,
      // sound waits for a gesture, as in a family's browser
      'media.autoplay.default': 1,
      'media.autoplay.block-webaudio': true,
      // touch actions reach the page as touch events, as on a tablet
      'dom.w3c_touch_events.enabled': 1,
      ...prefs,
    },
  });
  return {
    engine: 'firefox',
    raw,
    async newContext(options = {}, runOptions = {}) {
      return new FirefoxContext(await raw.createBrowserContext(), options, runOptions);
    },
    async close() {
      await raw.close().catch(() => {});
      fs.rmSync(profile, { recursive: true, force: true });
    },
  };
}
