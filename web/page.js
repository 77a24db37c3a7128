// The page around the compiled game: checks the browser, downloads the asset package with a
// progress bar, starts the module, keeps the canvas a centred 3:5 portrait box, and shows the
// loading, problem and play-again screens. window.booboo is what the module and tests see.
'use strict';

(function () {
  const MESSAGES = {
    'old-browser': 'This browser is too old for the game. Please update it.',
    'webgl': "This browser can't draw the game. Please turn on hardware acceleration or try another browser.",
    'download': "The game couldn't be downloaded. Check the connection and try again.",
    'damaged': "The game's files arrived damaged. Please try again.",
    'crash': 'Something went wrong. Please try again.',
  };
  const ASPECT_W = 3;
  const ASPECT_H = 5;
  const STORAGE_DEPENDENCY = 'booboo-storage';
  const ASSETS_DEPENDENCY = 'booboo-assets';
  // A storage that never answers must not keep a child waiting on the loading screen.
  const STORAGE_TIMEOUT_MS = 4000;
  const SETTINGS_PATH = '/persist/settings.txt';

  const test = readTestMode();
  const booboo = {
    state: 'checking',
    output: [],
    errors: [],
    restoredSettings: null,
    firstFrameMs: null,
    done: false,
    status: null,
    endStatus: null,
    layout: currentLayout,
    started: onStarted,
    ended: onEnded,
    failed: onFailed,
    scriptFinished: onScriptFinished,
  };
  window.booboo = booboo;

  const canvas = document.getElementById('canvas');
  const safeArea = makeSafeAreaProbe();
  let layout = { cssWidth: 0, cssHeight: 0, left: 0, top: 0 };

  class Problem extends Error {
    constructor(kind, why) {
      super(why);
      this.kind = kind;
    }
  }

  // ---------- state and screens ----------

  function setState(state) {
    booboo.state = state;
    document.documentElement.dataset.state = state;
  }

  function show(id) {
    for (const screen of ['loading', 'problem', 'play-again']) {
      document.getElementById(screen).hidden = screen !== id;
    }
  }

  function showProblem(kind) {
    // the first problem is the one worth reading; what follows is usually its echo
    if (booboo.state === 'problem' || booboo.state === 'ended') return;
    if (!(kind in MESSAGES)) kind = 'crash';
    const root = document.getElementById('problem');
    root.dataset.problem = kind;
    document.getElementById('problem-text').textContent = MESSAGES[kind];
    setState('problem');
    show('problem');
    console.warn('booboo: showing the "' + kind + '" message');
  }

  function setProgress(fraction) {
    const percent = Math.max(0, Math.min(100, Math.round(fraction * 1000) / 10));
    document.getElementById('loading-fill').style.width = percent + '%';
    document.getElementById('loading-bar').setAttribute('aria-valuenow', String(percent));
  }

  function wireButtons() {
    const reload = () => location.reload();
    document.getElementById('try-again').addEventListener('click', reload);
    document.getElementById('play-again-button').addEventListener('click', reload);
  }

  function hideBrokenPictures() {
    // offline and uncached, a message must not come with a broken picture
    for (const img of document.querySelectorAll('img')) {
      img.addEventListener('error', () => { img.hidden = true; });
      if (img.complete && img.naturalWidth === 0 && img.currentSrc) img.hidden = true;
    }
  }

  // ---------- calls from the module ----------

  function onStarted() {
    if (booboo.state === 'problem' || booboo.state === 'ended') return;
    booboo.firstFrameMs = performance.now();
    setState('running');
    show(null);
    if (!test) registerServiceWorker();
  }

  function onEnded(status) {
    if (booboo.state === 'problem') return;
    booboo.endStatus = status;
    setState('ended');
    show('play-again');
  }

  function onFailed(kind) {
    showProblem(kind === 'webgl' ? 'webgl' : 'crash');
  }

  function onScriptFinished(status) {
    booboo.status = status;
    booboo.done = true;
  }

  // ---------- browser check ----------

  function missingFeature() {
    const hasWasm = typeof WebAssembly === 'object' && typeof WebAssembly.instantiate === 'function';
    if (!hasWasm || typeof fetch !== 'function' || typeof Promise !== 'function') return 'old-browser';
    return null;
  }

  // The game's own context, asked for with the attributes the game asks for: making it takes tens
  // of milliseconds, which this moves into the download, and the game then gets this one back.
  const GAME_CONTEXT = {
    alpha: false, depth: false, stencil: false, antialias: false,
    premultipliedAlpha: true, preserveDrawingBuffer: false,
  };

  function canDrawWebGL() {
    let gl = null;
    try {
      gl = canvas.getContext('webgl', GAME_CONTEXT);
    } catch (e) {
      return false;
    }
    // the browser sets a context up on its first command; let it do that now
    if (gl) gl.flush();
    return !!gl;
  }

  // ---------- errors ----------

  function isExit(error) {
    // how the runtime unwinds on exit() and at the end of main(); not failures
    return error === 'unwind' || (error && error.name === 'ExitStatus');
  }

  function describe(error) {
    if (error && error.stack) return String(error.stack);
    return String(error && error.message ? error.message : error);
  }

  function oneLine(error) {
    const text = error && error.message ? (error.name ? error.name + ': ' : '') + error.message : String(error);
    return text.split('\n')[0];
  }

  function onUncaught(event) {
    const error = 'reason' in event ? event.reason : event.error || event.message;
    event.preventDefault();
    if (isExit(error)) return;
    console.warn('booboo: uncaught ' + describe(error));
    showProblem(error instanceof Problem ? error.kind : 'crash');
  }

  function abortKind(what) {
    // the runtime aborts when it cannot get or compile the .wasm; say which
    const text = String(what);
    if (/failed to load wasm|fetching of the wasm failed|Failed to fetch|NetworkError|Load failed/i.test(text)) {
      return 'download';
    }
    if (/CompileError|magic word|expected magic/i.test(text)) return 'damaged';
    return 'crash';
  }

  function watchErrors() {
    window.addEventListener('error', onUncaught);
    window.addEventListener('unhandledrejection', onUncaught);
  }

  // ---------- canvas layout ----------

  function makeSafeAreaProbe() {
    const probe = document.createElement('div');
    probe.className = 'safe-area-probe';
    document.body.appendChild(probe);
    return probe;
  }

  function safeInsets() {
    const style = getComputedStyle(safeArea);
    const px = (value) => Math.round(parseFloat(value) || 0);
    return {
      top: px(style.paddingTop),
      right: px(style.paddingRight),
      bottom: px(style.paddingBottom),
      left: px(style.paddingLeft),
    };
  }

  function fitCanvas() {
    const inset = safeInsets();
    const width = Math.max(0, window.innerWidth - inset.left - inset.right);
    const height = Math.max(0, window.innerHeight - inset.top - inset.bottom);
    // whole CSS pixels in exactly 3:5, so the pictures are never stretched
    const unit = Math.max(1, Math.floor(Math.min(width / ASPECT_W, height / ASPECT_H)));
    const cssWidth = unit * ASPECT_W;
    const cssHeight = unit * ASPECT_H;
    const left = inset.left + Math.floor((width - cssWidth) / 2);
    const top = inset.top + Math.floor((height - cssHeight) / 2);
    layout = { cssWidth, cssHeight, left, top };
    canvas.style.width = cssWidth + 'px';
    canvas.style.height = cssHeight + 'px';
    canvas.style.left = left + 'px';
    canvas.style.top = top + 'px';
    canvas.classList.add('placed');
    // Until the game runs, the drawing buffer is sized here, so that the game's context is made
    // at its final size; from then on the game follows the layout itself.
    if (booboo.state !== 'running') {
      const ratio = window.devicePixelRatio || 1;
      canvas.width = Math.max(1, Math.round(cssWidth * ratio));
      canvas.height = Math.max(1, Math.round(cssHeight * ratio));
    }
  }

  function currentLayout() {
    return Object.assign({}, layout);
  }

  function watchPixelRatio() {
    if (typeof matchMedia !== 'function') return;
    // a resolution query matches one ratio only, so it is armed afresh after every change
    const query = matchMedia('(resolution: ' + window.devicePixelRatio + 'dppx)');
    const onChange = () => {
      if (query.removeEventListener) query.removeEventListener('change', onChange);
      else query.removeListener(onChange);
      fitCanvas();
      watchPixelRatio();
    };
    if (query.addEventListener) query.addEventListener('change', onChange);
    else query.addListener(onChange);
  }

  function watchLayout() {
    fitCanvas();
    window.addEventListener('resize', fitCanvas);
    // some browsers report the new size only after the rotation event
    window.addEventListener('orientationchange', () => {
      fitCanvas();
      requestAnimationFrame(fitCanvas);
    });
    watchPixelRatio();
  }

  function calmTouches() {
    // a long press, a right click or a pinch should not open menus or zoom the page
    document.addEventListener('contextmenu', (event) => event.preventDefault());
    document.addEventListener('selectstart', (event) => event.preventDefault());
    document.addEventListener('dragstart', (event) => event.preventDefault());
    document.addEventListener('gesturestart', (event) => event.preventDefault());
  }

  // ---------- test mode ----------

  function readTestMode() {
    const given = window.BOOBOO_TEST;
    if (!given) return null;
    return {
      script: typeof given.script === 'string' ? given.script : String(given.script || ''),
      args: Array.isArray(given.args) ? given.args.map(String) : [],
    };
  }

  function gameArguments() {
    if (test) return ['--headless', '--script', '/test/script.txt', '--assets', '/assets'].concat(test.args);
    return ['--settings', SETTINGS_PATH, '--assets', '/assets'];
  }

  // ---------- downloads ----------

  async function fetchOrProblem(url, options) {
    let response;
    try {
      response = await fetch(url, options);
    } catch (e) {
      throw new Problem('download', url + ': ' + oneLine(e));
    }
    if (!response.ok) throw new Problem('download', url + ': HTTP ' + response.status);
    return response;
  }

  async function fetchBuild() {
    const response = await fetchOrProblem('build.json', { cache: 'no-cache' });
    keepBytes('build.json', response);
    let build;
    try {
      build = await response.json();
    } catch (e) {
      throw new Problem('damaged', 'build.json: ' + oneLine(e));
    }
    const files = build && build.files;
    const sizesOk = files && ['booboo.js', 'booboo.wasm', 'booboo.data'].every(
      (name) => Number.isInteger(files[name]) && files[name] > 0);
    if (!sizesOk || typeof build.version !== 'string') throw new Problem('damaged', 'build.json is incomplete');
    if (!validAssetIndex(build.assets, files['booboo.data'])) {
      throw new Problem('damaged', 'build.json lists the packaged files wrongly');
    }
    return build;
  }

  // Every entry a plain file name (nothing that could leave /assets) lying inside the package.
  function validAssetIndex(assets, packageSize) {
    if (!Array.isArray(assets) || assets.length === 0) return false;
    return assets.every((entry) => Array.isArray(entry) && entry.length === 3 &&
      typeof entry[0] === 'string' && /^[^/\\]+$/.test(entry[0]) && entry[0] !== '.' && entry[0] !== '..' &&
      Number.isInteger(entry[1]) && Number.isInteger(entry[2]) &&
      entry[1] >= 0 && entry[1] <= entry[2] && entry[2] <= packageSize);
  }

  // A request that gathers the bytes in the browser and reports progress now and then, rather
  // than a stream read chunk by chunk: the page's thread stays free to start the module meanwhile.
  function fetchPackage(build) {
    const expected = build.files['booboo.data'];
    const url = versioned('booboo.data', build);
    return new Promise((resolve, reject) => {
      const xhr = new XMLHttpRequest();
      xhr.open('GET', url);
      xhr.responseType = 'arraybuffer';
      xhr.onprogress = (event) => setProgress(event.loaded / expected);
      xhr.onerror = () => reject(new Problem('download', url + ': the connection failed'));
      xhr.onabort = xhr.onerror;
      xhr.onload = () => {
        if (xhr.status < 200 || xhr.status >= 300) {
          reject(new Problem('download', url + ': HTTP ' + xhr.status));
          return;
        }
        const data = xhr.response;
        const size = data ? data.byteLength : 0;
        if (size !== expected) {
          reject(new Problem('damaged', url + ': ' + size + ' bytes, not ' + expected));
          return;
        }
        setProgress(1);
        resolve(data);
      };
      xhr.send();
    });
  }

  function versioned(file, build) {
    // a new build never meets an old copy of these in a cache
    return file + '?v=' + encodeURIComponent(build.version);
  }

  function injectModule(build) {
    const script = document.createElement('script');
    script.src = versioned('booboo.js', build);
    script.async = true;
    script.onerror = () => showProblem('download');
    document.body.appendChild(script);
  }

  // ---------- storage ----------

  function runtime(name) {
    // the glue's top-level names are page globals; Module only has the exported ones
    return name in window ? window[name] : Module[name];
  }

  function noteStorageProblem(why) {
    Module.storageProblem = why;
    console.warn('booboo: settings are kept in memory only: ' + why);
  }

  function usableIndexedDB() {
    try {
      return typeof indexedDB !== 'undefined' && indexedDB ? indexedDB : null;
    } catch (e) {
      return null;   // reading it throws where storage is refused
    }
  }

  function readRestoredSettings() {
    const FS = runtime('FS');
    try {
      booboo.restoredSettings = FS.analyzePath(SETTINGS_PATH).exists
        ? FS.readFile(SETTINGS_PATH, { encoding: 'utf8' })
        : null;
    } catch (e) {
      booboo.restoredSettings = null;
      console.warn('booboo: could not read the saved settings: ' + oneLine(e));
    }
  }

  function mountStorage() {
    const FS = runtime('FS');
    FS.mkdir('/persist');
    if (!usableIndexedDB()) {
      noteStorageProblem('this browser offers no IndexedDB here');
      readRestoredSettings();
      return;
    }
    const addRunDependency = runtime('addRunDependency');
    const removeRunDependency = runtime('removeRunDependency');
    let settled = false;
    const settle = (why) => {
      if (settled) return;
      settled = true;
      clearTimeout(timer);
      if (why) noteStorageProblem(why);
      readRestoredSettings();
      removeRunDependency(STORAGE_DEPENDENCY);
    };
    const timer = setTimeout(() => settle('IndexedDB did not answer in time'), STORAGE_TIMEOUT_MS);
    addRunDependency(STORAGE_DEPENDENCY);
    try {
      FS.mount(runtime('IDBFS'), {}, '/persist');
      FS.syncfs(true, (err) => settle(err ? 'IndexedDB refused: ' + oneLine(err) : null));
    } catch (e) {
      settle('IndexedDB failed: ' + oneLine(e));
    }
  }

  function writeTestScript() {
    const FS = runtime('FS');
    FS.mkdir('/persist');
    FS.mkdir('/test');
    FS.writeFile('/test/script.txt', test.script);
    readRestoredSettings();
  }

  // ---------- the module ----------

  // Compiling starts as soon as the build is known and runs beside the package's download.
  function compileModule(build) {
    const url = versioned('booboo.wasm', build);
    const compiled = (async () => {
      const response = await fetchOrProblem(url);
      const whole = sameBytes('booboo.wasm', response, build);
      const module = WebAssembly.compileStreaming && response.headers.get('Content-Type') === 'application/wasm'
        ? await WebAssembly.compileStreaming(response)
        : await WebAssembly.compile(await response.arrayBuffer());
      await whole;
      return module;
    })();
    compiled.catch(() => {});  // reported when the module asks for it
    return compiled;
  }

  // Made while the packaged files still download: the game later gets this context back.
  function makeDrawingContext() {
    if (canDrawWebGL()) return;
    showProblem('webgl');
    runtime('addRunDependency')('booboo-no-webgl');  // the game must not start without one
  }

  // The packaged files go into /assets as they are, sharing the downloaded bytes. The module
  // waits for them before main(), but not before compiling and starting up.
  function placeAssets(build, download) {
    const FS = runtime('FS');
    const addRunDependency = runtime('addRunDependency');
    const removeRunDependency = runtime('removeRunDependency');
    addRunDependency(ASSETS_DEPENDENCY);
    download.then((data) => {
      FS.mkdir('/assets');
      for (const [name, start, end] of build.assets) {
        FS.createDataFile('/assets', name, new Uint8Array(data, start, end - start), true, false, true);
      }
      removeRunDependency(ASSETS_DEPENDENCY);
    }, () => {});  // the failed download is already on screen
  }

  function makeModule(build, download, wasm) {
    const out = test ? (line) => booboo.output.push(String(line)) : (line) => console.log(line);
    const err = test ? (line) => booboo.errors.push(String(line)) : (line) => console.warn(line);
    window.Module = {
      canvas: canvas,
      arguments: gameArguments(),
      print: out,
      printErr: err,
      preRun: [test ? writeTestScript : mountStorage, makeDrawingContext, () => placeAssets(build, download)],
      onAbort: (what) => showProblem(abortKind(what)),
      locateFile: (path, prefix) => (path === 'booboo.wasm' ? versioned(prefix + path, build) : prefix + path),
      // the module compiled while the package downloaded
      instantiateWasm: (imports, receive) => {
        wasm
          .then(sameModule)
          .then((module) => WebAssembly.instantiate(module, imports).then((instance) => receive(instance, module)))
          .catch((e) => showProblem(e instanceof Problem ? e.kind : abortKind(e)));
        return {};
      },
    };
  }

  // ---------- one build at a time, and its updates ----------
  //
  // Every file the page runs names the build it belongs to (web/make_site.py stamps them). A page
  // the worker answers gets one build from the worker's cache; a page the network answers may meet
  // a site replaced under it, and then reloads once to get the new build whole. A new build the
  // worker downloaded during an earlier visit takes over here, before the game starts, never while
  // it runs.

  const BUILD_VERSION = '@VERSION@';
  const RELOADED_KEY = 'booboo-reloaded';
  // one automatic reload in this long: a site that keeps changing gets the message, not a loop
  const RELOAD_GUARD_MS = 30000;
  const TAKE_OVER_TIMEOUT_MS = 4000;
  const UPDATE_ASKS = 24;
  const UPDATE_PATIENCE_MS = 5000;
  const keptBytes = {};
  const reloadedFor = takeReloadNote();
  booboo.build = BUILD_VERSION;
  booboo.reloadedFor = reloadedFor;
  booboo.ran = ranFiles;

  function workersUsable() {
    return !test && 'serviceWorker' in navigator && /^https?:$/.test(location.protocol);
  }

  function session() {
    try {
      return window.sessionStorage || null;
    } catch (e) {
      return null;   // reading it throws where storage is refused
    }
  }

  function takeReloadNote() {
    try {
      const note = JSON.parse(session().getItem(RELOADED_KEY) || 'null');
      return note && Date.now() - note.at < RELOAD_GUARD_MS ? note.why : null;
    } catch (e) {
      return null;
    }
  }

  // Reloads unless this tab just did; false when it may not.
  function reloadOnce(why) {
    const store = session();
    if (!store || reloadedFor) return false;
    try {
      store.setItem(RELOADED_KEY, JSON.stringify({ at: Date.now(), why: why }));
    } catch (e) {
      return false;
    }
    location.reload();
    return true;
  }

  const never = () => new Promise(() => {});

  // This page met files of another build: it starts again, or says the download went wrong.
  function otherBuild(what) {
    if (!reloadOnce('other build')) {
      console.warn('booboo: ' + what + ' is not of build ' + BUILD_VERSION);
      showProblem('download');
    }
    return never();
  }

  // A file arrived damaged: damaged indeed, unless the site now holds another build.
  async function otherBuildOrDamaged(problem) {
    let current = null;
    try {
      current = (await (await fetch('build.json', { cache: 'no-cache' })).json()).version;
    } catch (e) {}
    if (typeof current === 'string' && current !== BUILD_VERSION) return otherBuild(problem.message);
    throw problem;
  }

  function stampOf(name) {
    if (name === 'index.html') return document.documentElement.dataset.build || '';
    if (name === 'page.css') {
      return getComputedStyle(document.documentElement).getPropertyValue('--booboo-build').trim().replace(/^"|"$/g, '');
    }
    if (name === 'booboo.js') return booboo.moduleBuild || '';
    return BUILD_VERSION;
  }

  // The page's own files and build.json are of this build, or the page starts again.
  function sameBuildAs(build) {
    // a stylesheet that did not come at all is no other build
    const css = stampOf('page.css');
    if (stampOf('index.html') !== BUILD_VERSION) return otherBuild('index.html');
    if (css && css !== BUILD_VERSION) return otherBuild('page.css');
    if (build.version !== BUILD_VERSION) return otherBuild('build.json');
    return Promise.resolve();
  }

  // The glue script runs before the module it came with is started.
  function sameModule(module) {
    return stampOf('booboo.js') === BUILD_VERSION ? module : otherBuild('booboo.js');
  }

  function keepBytes(file, bytes) {
    keptBytes[file] = Promise.resolve(bytes && typeof bytes.clone === 'function' ? bytes.clone().arrayBuffer() : bytes);
    keptBytes[file].catch(() => {});
    return keptBytes[file];
  }

  async function sha256(bytes) {
    const digest = await crypto.subtle.digest('SHA-256', bytes);
    return Array.from(new Uint8Array(digest), (b) => b.toString(16).padStart(2, '0')).join('');
  }

  // What the network gave an unanswered page is checked against build.json; the worker checked
  // its copy when it kept it.
  async function sameBytes(file, bytes, build) {
    const data = await keepBytes(file, bytes);
    const want = build.sha256 && build.sha256[file];
    if (navigator.serviceWorker && navigator.serviceWorker.controller) return;
    if (!want || !window.crypto || !crypto.subtle) return;
    if ((await sha256(data)) !== want) await otherBuildOrDamaged(new Problem('damaged', file + ': not the bytes of build.json'));
  }

  // The package, whole and of this build; cut short, it may be a newer build's.
  function wholePackage(build, download) {
    return download.then(
      (data) => sameBytes('booboo.data', data, build).then(() => data),
      (e) => (e instanceof Problem && e.kind === 'damaged' ? otherBuildOrDamaged(e) : Promise.reject(e)));
  }

  // For tests: the build each file the page ran names, and the hash of the bytes the page holds.
  async function ranFiles() {
    const stamps = {};
    for (const name of ['index.html', 'page.js', 'page.css', 'booboo.js']) stamps[name] = stampOf(name);
    const hashes = {};
    for (const name of Object.keys(keptBytes)) hashes[name] = await sha256(await keptBytes[name]);
    return { stamps: stamps, sha256: hashes };
  }

  // A new build downloaded during an earlier visit takes over now: the page asks its worker to
  // and reloads when it has. Resolves when this build may start; never, when the page reloads.
  async function newBuildTakesOver() {
    if (!workersUsable() || !session() || reloadedFor) return;
    let registration = null;
    try {
      registration = await navigator.serviceWorker.getRegistration();
    } catch (e) {
      return;
    }
    const waiting = registration && registration.waiting;
    if (!waiting) return;
    const settled = new Promise((resolve) => {
      const timer = setTimeout(resolve, TAKE_OVER_TIMEOUT_MS);
      const check = () => {
        if (waiting.state !== 'activated' && waiting.state !== 'redundant') return;
        clearTimeout(timer);
        resolve();
      };
      waiting.addEventListener('statechange', check);
      check();
    });
    waiting.postMessage({ booboo: 'take-over' });
    await settled;
    booboo.tookOver = waiting.state;
    // a build that failed to take over leaves the old one, which starts as it is
    if (waiting.state === 'activated' && reloadOnce('new build')) await never();
  }

  // The folder's address without its slash, when the server lets the worker take that too.
  async function widestScope() {
    const folder = new URL('./', location.href).pathname;
    if (folder === '/') return null;
    const response = await fetch('sw.js', { method: 'HEAD', cache: 'no-store' });
    const allowed = response.headers.get('Service-Worker-Allowed');
    const wide = folder.slice(0, -1);
    return allowed && wide.startsWith(new URL(allowed, location.href).pathname) ? wide : null;
  }

  const wait = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

  // Asks for sw.js again. Chromium sometimes leaves an update pending for a minute, until it is
  // asked once more; each ask is cheap (one small request, and a download only for a new build).
  async function lookForNewBuild(registration) {
    for (let i = 0; i < UPDATE_ASKS; ++i) {
      // a new build on its way is found; asking again would only queue more work behind it
      if (registration.installing || registration.waiting) return;
      const done = registration.update().then(() => true);
      if (await Promise.race([done, wait(UPDATE_PATIENCE_MS).then(() => false)])) return;
    }
  }

  // The worker comes on the first visit; later visits look for a new build, which downloads while
  // the child plays and waits for the next launch.
  async function registerServiceWorker() {
    if (!workersUsable()) return;
    const container = navigator.serviceWorker;
    try {
      const registration = await container.getRegistration();
      if (!registration || !registration.active) {
        const scope = await widestScope();
        await container.register('sw.js', scope ? { scope: scope } : {});
        return;
      }
      try {
        await lookForNewBuild(registration);
      } catch (e) {
        // a server that no longer lets the worker take the address without its slash
        if (!e || e.name !== 'SecurityError') throw e;
        await registration.unregister();
        await container.register('sw.js');
      }
    } catch (e) {
      // offline, or a build that did not download whole: the build that runs stays
      booboo.updateProblem = oneLine(e);
    }
  }

  async function start() {
    setState('checking');
    const old = missingFeature();
    if (old) {
      showProblem(old);
      return;
    }
    setState('loading');
    setProgress(0);
    show('loading');
    try {
      const takingOver = newBuildTakesOver();
      const build = await fetchBuild();
      await takingOver;
      await sameBuildAs(build);
      const wasm = compileModule(build);
      const download = wholePackage(build, fetchPackage(build));
      download.catch(() => {});  // awaited below
      makeModule(build, download, wasm);
      injectModule(build);
      await download;
      if (booboo.state === 'loading') setState('starting');
    } catch (e) {
      if (!(e instanceof Problem)) throw e;
      console.warn('booboo: ' + e.message);
      showProblem(e.kind);
    }
  }

  document.getElementById('problem').removeAttribute('data-problem');
  watchErrors();
  wireButtons();
  hideBrokenPictures();
  calmTouches();
  watchLayout();
  start();
})();
