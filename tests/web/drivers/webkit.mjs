// WebKitGTK's MiniBrowser through WebKitWebDriver and selenium-webdriver: classic WebDriver only
// (no console events, no init scripts, no network control; touch comes as mouse events), so the
// page reports for itself and the site server stands in for an init script.
//
// One WebKitWebDriver holds one session, so every context is a driver, a session and a virtual
// screen of its own, the size of the viewport: the browser runs full screen, without a toolbar.
// A driver is started detached (setsid) in a process group of its own, which is ended as a whole
// when the context closes, browser and web processes with it. A command must not race the
// session's end, so a session's commands go one at a time and closing waits for the last.
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { Builder, Capabilities, Key, Origin } from 'selenium-webdriver';
import { Failure, Page, sleep } from './common.mjs';
import { freePort, startDetached, startXvfb } from './display.mjs';

export const MINIBROWSER = process.env.BOOBOO_MINIBROWSER || '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';
const DRIVER = process.env.BOOBOO_WEBKITDRIVER || 'WebKitWebDriver';
const DEFAULT_VIEWPORT = { width: 1280, height: 720 };
const KEYS = { Escape: Key.ESCAPE, Backspace: Key.BACK_SPACE, Enter: Key.ENTER };

async function waitForPort(port, until) {
  for (;;) {
    const up = await new Promise((resolve) => {
      const c = net.connect(port, '127.0.0.1', () => {
        c.end();
        resolve(true);
      });
      c.on('error', () => resolve(false));
    });
    if (up) return;
    if (Date.now() > until) throw new Error(`WebKitWebDriver did not listen on ${port}`);
    await sleep(50);
  }
}

// Runs a session's commands one after another.
class Queue {
  constructor() {
    this.tail = Promise.resolve();
  }

  run(work) {
    const result = this.tail.then(work);
    this.tail = result.catch(() => {});
    return result;
  }
}

class WebKitBackend {
  constructor(context, handle) {
    this.context = context;
    this.handle = handle;
    this.currentUrl = 'about:blank';
  }

  // A command for this page's window.
  run(work) {
    return this.context.run(async (driver) => {
      if (this.context.current !== this.handle) {
        await driver.switchTo().window(this.handle);
        this.context.current = this.handle;
      }
      return work(driver);
    });
  }

  async goto(url) {
    await this.run((d) => d.get(url));
    await this.refreshUrl();
  }

  async reload() {
    await this.run((d) => d.navigate().refresh());
    await this.refreshUrl();
  }

  async goBack() {
    await this.run((d) => d.navigate().back());
    await this.refreshUrl();
  }

  async refreshUrl() {
    this.currentUrl = await this.run((d) => d.getCurrentUrl()).catch(() => this.currentUrl);
  }

  url() {
    return this.currentUrl;
  }

  async evaluate(source, arg) {
    const result = await this.run((d) => d.executeAsyncScript(
      `const done = arguments[arguments.length - 1];
       try {
         Promise.resolve((${source})(arguments[0])).then(
           (value) => done({ value: value === undefined ? null : value }),
           (e) => done({ error: String(e && e.stack || e) }));
       } catch (e) {
         done({ error: String(e && e.stack || e) });
       }`, arg));
    if (result && 'error' in result) throw new Error(`in the page: ${result.error}`);
    return result ? result.value : null;
  }

  mouseMove(x, y) {
    return this.run((d) => d.actions({ async: true }).move({ x: Math.round(x), y: Math.round(y), origin: Origin.VIEWPORT, duration: 0 }).perform());
  }

  mouseDown() {
    return this.run((d) => d.actions({ async: true }).press().perform());
  }

  mouseUp() {
    return this.run((d) => d.actions({ async: true }).release().perform());
  }

  keyPress(key) {
    const k = KEYS[key] || key;
    return this.run((d) => d.actions({ async: true }).keyDown(k).keyUp(k).perform());
  }

  async screenshot() {
    return Buffer.from(await this.run((d) => d.takeScreenshot()), 'base64');
  }

  setViewportSize() {
    throw new Failure('WebKit runs full screen on a screen of the context\'s size; its viewport does not change');
  }

  async close() {
    await this.context.closeWindow(this.handle);
  }
}

class WebKitContext {
  constructor(options, runOptions, env, browserArgs) {
    this.browserArgs = browserArgs;
    this.viewport = options.viewport || DEFAULT_VIEWPORT;
    this.runOptions = runOptions;
    this.env = env;
    this.queue = new Queue();
    this.pages = [];
    this.handles = [];
    this.current = null;
    this.closed = false;
  }

  async start() {
    this.screen = await startXvfb(this.viewport);
    this.port = await freePort();
    this.log = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'booboo-webkit-')), 'driver.log');
    this.driverProcess = startDetached(DRIVER, [`--port=${this.port}`, '--host=127.0.0.1'],
      { env: { ...this.env, DISPLAY: this.screen.display }, log: this.log });
    await waitForPort(this.port, Date.now() + 15000);
    const capabilities = new Capabilities({
      browserName: 'MiniBrowser',
      'webkitgtk:browserOptions': { binary: MINIBROWSER, args: ['--automation', '--full-screen', ...this.browserArgs] },
    });
    this.driver = await new Builder().usingServer(`http://127.0.0.1:${this.port}`).withCapabilities(capabilities).build();
    await this.driver.manage().setTimeouts({ script: 120000, pageLoad: 60000 });
    // without a window manager the full screen is only the window's look (no toolbar); its
    // size is set here
    await this.driver.manage().window().setRect({ x: 0, y: 0, ...this.viewport });
    this.firstHandle = await this.driver.getWindowHandle();
    this.current = this.firstHandle;
  }

  run(work) {
    if (this.closed) return Promise.reject(new Error('the WebKit session is closed'));
    return this.queue.run(() => work(this.driver));
  }

  async newPage() {
    let handle;
    if (!this.handles.includes(this.firstHandle)) {
      handle = this.firstHandle;
    } else {
      handle = await this.run(async (d) => {
        const made = await d.switchTo().newWindow('window');
        this.current = made.handle || (await d.getWindowHandle());
        await d.manage().window().setRect({ x: 0, y: 0, ...this.viewport });
        return this.current;
      });
    }
    this.handles.push(handle);
    const page = new Page('webkit', new WebKitBackend(this, handle));
    this.pages.push(page);
    return page;
  }

  async closeWindow(handle) {
    // the session's first window is where it lives; it stays, blank, until the context goes
    if (this.closed) return;
    if (handle === this.firstHandle) {
      await this.run(async (d) => {
        if (this.current !== handle) {
          await d.switchTo().window(handle);
          this.current = handle;
        }
        await d.get('about:blank');
      }).catch(() => {});
      this.handles.splice(this.handles.indexOf(handle), 1);
      return;
    }
    await this.run(async (d) => {
      if (this.current !== handle) await d.switchTo().window(handle);
      await d.close();
      this.current = null;
    }).catch(() => {});
    this.handles.splice(this.handles.indexOf(handle), 1);
  }

  async close() {
    if (this.closed) return;
    // the last command has its answer before the session goes; one stuck after a timed-out
    // test is given a while, and then the processes go anyway
    await Promise.race([Promise.all(this.pages.map((p) => p.record.stop())).then(() => this.queue.tail), sleep(10000)]);
    this.closed = true;
    if (this.driver) await Promise.race([this.driver.quit().catch(() => {}), sleep(5000)]);
    if (this.driverProcess) await this.driverProcess.stop();
    if (this.screen) await this.screen.stop();
    fs.rmSync(path.dirname(this.log || '/nonexistent/x'), { recursive: true, force: true });
  }
}

// `browserArgs` go to MiniBrowser's command line (its settings, e.g. --enable-webgl=false).
export async function launch({ env = process.env, browserArgs = [] } = {}) {
  const contexts = new Set();
  return {
    engine: 'webkit',
    async newContext(options = {}, runOptions = {}) {
      const context = new WebKitContext(options, runOptions, env, browserArgs);
      contexts.add(context);
      try {
        await context.start();
      } catch (e) {
        await context.close();
        throw e;
      }
      return context;
    },
    async close() {
      await Promise.all([...contexts].map((c) => c.close()));
    },
  };
}
