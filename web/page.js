// The page around the compiled game: checks the browser, downloads the asset package with a
// progress bar, starts the module, keeps the canvas a centred 3:5 portrait box, and shows the
// loading, problem and play-again screens. window.booboo is what the module and tests see: the
// lines the game prints (output, errors) and the page's console warnings, console errors and
// uncaught exceptions (console), which a test reads back in any browser.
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
  // ?debug also shows the game's lines in the console; otherwise it says only what went wrong
  const debug = !test && /^\?(?:.*&)?debug(?:[=&]|$)/.test(location.search);
  const record = readRecordMode();
  const booboo = {
    state: 'checking',
    output: [],
    errors: [],
    console: [],
    restoredSettings: null,
    keepsTestGame: !!(test && test.keep),
    firstFrameMs: null,
    done: false,
    status: null,
    endStatus: null,
    layout: currentLayout,
    started: onStarted,
    ended: onEnded,
    failed: onFailed,
    scriptFinished: onScriptFinished,
    contextChanged: onContextChanged,
  };
  window.booboo = booboo;
  keepConsole();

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

  function showProblem(kind, why) {
    // the first problem is the one worth reading; what follows is usually its echo
    if (booboo.state === 'problem' || booboo.state === 'ended') return;
    if (!(kind in MESSAGES)) kind = 'crash';
    const root = document.getElementById('problem');
    root.dataset.problem = kind;
    document.getElementById('problem-text').textContent = MESSAGES[kind];
    setState('problem');
    show('problem');
    console.warn('booboo: showing the "' + kind + '" message' + (why ? ': ' + oneLine(why) : ''));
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
    document.getElementById('context-again').addEventListener('click', askForContextAgain);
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

  // ---------- a lost drawing context ----------

  // Phones take a background tab's WebGL context, or any when memory runs short. The page keeps
  // it restorable (the module prevents the default too, once it runs), shows a calm screen at
  // once while the canvas is empty, and, should the context not be back within CONTEXT_WAIT_MS,
  // a message whose button asks for it again. Nothing reloads: the visit goes on where it was.
  const CONTEXT_WAIT_MS = 5000;
  let loseContext = null;   // the extension, taken while the context lives (a lost one gives none)
  let contextTimer = 0;
  booboo.context = {
    state: 'ok',
    losses: 0,
    restores: 0,
    retries: 0,
    // the game's clock in frames (null before the module runs)
    frame: () => (typeof Module === 'object' && Module._booboo_web_frame ? Module._booboo_web_frame() : null),
    // more of a kept test-mode game: script lines, then its status (3 while the context is lost)
    more: (lines) => Module.ccall('booboo_web_more', 'number', ['string'], [String(lines)]),
  };

  function keepContextRestorable(gl) {
    loseContext = gl.getExtension('WEBGL_lose_context');
    canvas.addEventListener('webglcontextlost', (event) => event.preventDefault());
  }

  function showContextScreen(card) {
    document.getElementById('context-lost').hidden = false;
    document.getElementById('context-card').hidden = !card;
    document.getElementById('context-wait').hidden = card;
    document.documentElement.dataset.context = card ? 'message' : 'waiting';
  }

  function waitForContext() {
    clearTimeout(contextTimer);
    showContextScreen(false);
    contextTimer = setTimeout(() => showContextScreen(true), CONTEXT_WAIT_MS);
  }

  function onContextChanged(state) {
    if (state === 'lost') {
      booboo.context.losses += 1;
      booboo.context.state = 'lost';
      waitForContext();
    } else if (state === 'restored') {
      // extensions taken before a loss are not to be trusted after it
      const gl = canvas.getContext('webgl');
      if (gl) loseContext = gl.getExtension('WEBGL_lose_context');
      booboo.context.restores += 1;
      booboo.context.state = 'ok';
      clearTimeout(contextTimer);
      document.getElementById('context-lost').hidden = true;
      delete document.documentElement.dataset.context;
    }
    // 'refused': it came back unusable and stays lost; the screen stays as it is
  }

  function askForContextAgain() {
    booboo.context.retries += 1;
    waitForContext();
    try {
      if (loseContext) loseContext.restoreContext();
    } catch (e) {
      console.warn('booboo: the drawing context cannot be asked for again: ' + oneLine(e));
    }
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
    if (gl) keepContextRestorable(gl);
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

  // Every console warning and error, as well as the browser's console shows it, is kept on
  // booboo.console, where a look from outside finds it in any browser.
  function keepConsole() {
    for (const [method, type] of [['warn', 'warning'], ['error', 'error']]) {
      const original = console[method];
      console[method] = function () {
        booboo.console.push({ type: type, text: Array.prototype.map.call(arguments, String).join(' ') });
        return original.apply(console, arguments);
      };
    }
  }

  function onUncaught(event) {
    const error = 'reason' in event ? event.reason : event.error || event.message;
    event.preventDefault();
    if (isExit(error)) return;
    booboo.console.push({ type: 'uncaught', text: oneLine(error) });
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
    const height = Math.max(0, window.innerHeight - inset.top - inset.bottom - recordingStrip(inset));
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

  // The test mode's script and options come from window.BOOBOO_TEST, or, where a driver cannot
  // set that before the page runs, from the address: #booboo-test=<JSON {script, args}>.
  function readTestMode() {
    let given = window.BOOBOO_TEST;
    const inAddress = /^#booboo-test=(.*)$/.exec(location.hash);
    if (!given && inAddress) {
      try {
        given = JSON.parse(decodeURIComponent(inAddress[1]));
      } catch (e) {
        given = null;
      }
    }
    if (!given) return null;
    return {
      script: typeof given.script === 'string' ? given.script : String(given.script || ''),
      args: Array.isArray(given.args) ? given.args.map(String) : [],
      // the game stays after its script, to play more of it (booboo.context.more)
      keep: given.keep === true,
    };
  }

  function gameArguments() {
    if (test) return ['--headless', '--script', '/test/script.txt', '--assets', '/assets'].concat(test.args);
    if (record) return recordingArguments();
    return ['--settings', SETTINGS_PATH, '--assets', '/assets'];
  }

  // ---------- recording ----------

  // With ?record the live session is recorded as the desktop's --record writes it
  // (docs/automation.md, "Recording a session"): a parent saves it from the link under the
  // canvas and sends it; the headless replay of it prints what this page printed. The module
  // hands over each line as it writes it, so the page still has the session when the game has
  // stopped with a problem.
  const RECORDING_FILE = 'booboo-session.script';
  const RECORDING_GAP_PX = 6;
  let recorded = '';

  function readRecordMode() {
    if (test) return false;
    try {
      return new URLSearchParams(location.search).has('record');
    } catch (e) {
      return false;
    }
  }

  // No --settings: a recorded session starts from the defaults in memory, as its replay does.
  function recordingArguments() {
    return ['--record', RECORDING_FILE, '--assets', '/assets'];
  }

  // The script so far, ending so that it replays to this frame, whose dump the game prints at
  // this moment; null until the game starts. A game stopped by a problem cannot be asked: what
  // it wrote replays to within a second of the problem.
  function recording() {
    if (!recorded) return null;
    if (booboo.state !== 'running' && booboo.state !== 'ended') return recorded;
    try {
      return recorded + Module.ccall('booboo_web_recording_ending', 'string', [], []);
    } catch (e) {
      console.warn('booboo: the recording ends a little early: ' + oneLine(e));
      return recorded;
    }
  }

  function onRecorded(lines) {
    if (!recorded) document.getElementById('save-recording').classList.add('ready');
    recorded += lines;
  }

  // The height kept free below the canvas for the link, so that it never covers the game.
  function recordingStrip(inset) {
    if (!record) return 0;
    const link = document.getElementById('save-recording');
    const top = link.getBoundingClientRect().top;
    return Math.max(0, window.innerHeight - inset.bottom - top + RECORDING_GAP_PX);
  }

  function offerRecording() {
    booboo.recording = recording;
    booboo.recorded = onRecorded;
    const link = document.getElementById('save-recording');
    link.download = RECORDING_FILE;
    link.hidden = false;
    let url = null;
    // The file is made when the link is used, so it holds the session up to that moment.
    link.addEventListener('click', (event) => {
      const text = recording();
      if (text === null) {
        event.preventDefault();
        return;
      }
      if (url) URL.revokeObjectURL(url);
      url = URL.createObjectURL(new Blob([text], { type: 'text/plain' }));
      link.href = url;
    });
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
    const expected = build.files['booboo.wasm'];
    const compiled = (async () => {
      const response = await fetchOrProblem(url);
      // A file of the wrong size is damaged, whatever the compiler makes of it: Firefox may call
      // a cut module "out of memory". Only an uncompressed length says the file's own size.
      const length = Number(response.headers.get('Content-Length'));
      if (!response.headers.get('Content-Encoding') && length && length !== expected) {
        throw new Problem('damaged', url + ': ' + length + ' bytes, not ' + expected);
      }
      if (WebAssembly.compileStreaming && response.headers.get('Content-Type') === 'application/wasm') {
        return WebAssembly.compileStreaming(response);
      }
      return WebAssembly.compile(await response.arrayBuffer());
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
    const out = (line) => {
      booboo.output.push(String(line));
      if (debug) console.log(line);
    };
    // the game's own notes (D/, I/) are no problem; what else comes on its standard error is
    const err = (line) => {
      booboo.errors.push(String(line));
      if (test) return;
      if (!/^[DIV]\//.test(line)) console.warn(line);
      else if (debug) console.log(line);
    };
    window.Module = {
      canvas: canvas,
      arguments: gameArguments(),
      print: out,
      printErr: err,
      preRun: [test ? writeTestScript : mountStorage, makeDrawingContext, () => placeAssets(build, download)],
      onAbort: (what) => showProblem(abortKind(what), what),
      locateFile: (path, prefix) => (path === 'booboo.wasm' ? versioned(prefix + path, build) : prefix + path),
      // the module compiled while the package downloaded
      instantiateWasm: (imports, receive) => {
        wasm
          .then((module) => WebAssembly.instantiate(module, imports).then((instance) => receive(instance, module)))
          .catch((e) => showProblem(e instanceof Problem ? e.kind : abortKind(e), e));
        return {};
      },
    };
  }

  function registerServiceWorker() {
    if (!('serviceWorker' in navigator) || !/^https?:$/.test(location.protocol)) return;
    const hadWorker = !!navigator.serviceWorker.controller;
    navigator.serviceWorker.register('sw.js')
      // a page the old worker answered asks at once whether a new build is out
      .then((registration) => (hadWorker ? registration.update() : null))
      .catch((e) => console.warn('booboo: no offline copy: ' + oneLine(e)));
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
      const build = await fetchBuild();
      const wasm = compileModule(build);
      const download = fetchPackage(build);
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
  if (record) offerRecording();
  watchLayout();
  start();
})();
