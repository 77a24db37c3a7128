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
  // How much longer a store that has not answered by then may take to get this visit's saves.
  const STORAGE_GRACE_MS = 10000;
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
  let layout = null;  // placed as the page starts (watchLayout), before the module asks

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
  //
  // The settings folder lives in memory (emscripten's IDBFS mount, over MEMFS) and is copied
  // to IndexedDB after every save, in IDBFS's own records. IDBFS's own copying gives up on the
  // whole folder for one record it does not expect, and loses track of a write that fails late,
  // so the page copies both ways itself: at the start every record is checked, a bad one is
  // dropped or mended in IndexedDB too, and a store that cannot be read at all is made afresh
  // from whatever could still be read in it. What was wrong is told once, in the console and as
  // the game's own warning line.

  // IDBFS names the database after the folder and keeps one record a path in one store:
  // {timestamp: Date, mode} for a folder, and the file's bytes as `contents` for a file.
  const STORAGE_FOLDER = '/persist';
  const STORE_NAME = 'FILE_DATA';
  const TIME_INDEX = 'timestamp';
  const S_IFMT = 0o170000;
  const S_IFREG = 0o100000;
  const S_IFDIR = 0o040000;
  // What the game's own writes give (no umask here): a file 0644, a folder 0777.
  const FILE_MODE = S_IFREG | 0o644;
  const FOLDER_MODE = S_IFDIR | 0o777;
  // Set once a save has reached IndexedDB, so that a store found empty later was cleared.
  const STORED_MARK = 'booboo-settings-stored';

  const storage = { idb: null, db: null, busy: false, again: false, late: false };
  booboo.storageWarnings = [];

  function runtime(name) {
    // the glue's top-level names are page globals; Module only has the exported ones
    return name in window ? window[name] : Module[name];
  }

  function noteStorageProblem(why) {
    Module.storageProblem = why;
    console.warn('booboo: settings are kept in memory only: ' + why);
  }

  // The game's own warning line: at once while it runs, else as it starts (WebStorage).
  function tellGame(exported, why) {
    if (Module.storageHeard) runtime('ccall')(exported, null, ['string'], [why]);
    else (Module.storageNotes = Module.storageNotes || []).push([exported, why]);
  }

  // Damage found and mended: the page says it, and so does the game.
  function noteStorageDamage(why) {
    booboo.storageWarnings.push(why);
    console.warn('booboo: saved settings: ' + why);
    tellGame('booboo_web_storage_damaged', why);
  }

  function usableIndexedDB() {
    try {
      return typeof indexedDB !== 'undefined' && indexedDB ? indexedDB : null;
    } catch (e) {
      return null;   // reading it throws where storage is refused
    }
  }

  function storedMark(set) {
    try {
      if (set) localStorage.setItem(STORED_MARK, '1');
      return localStorage.getItem(STORED_MARK) === '1';
    } catch (e) {
      return false;  // no local storage either: nothing to compare with
    }
  }

  // ---- reading and mending records ----

  function modeName(mode) {
    if (!Number.isInteger(mode)) return 'an entry without a mode';
    const kinds = { 0o120000: 'a link', 0o010000: 'a pipe', 0o020000: 'a device', 0o060000: 'a device',
      0o140000: 'a socket', [S_IFREG]: 'a file without its bytes' };
    return kinds[mode & S_IFMT] || 'mode 0o' + mode.toString(8);
  }

  // The record as IDBFS can take it, with why it had to change: {entry} as it is, {entry, why}
  // mended, {why} dropped. Folders kept so far are in `folders` (records come in path order,
  // a folder before what it holds).
  function checkRecord(key, value, folders) {
    if (typeof key !== 'string' || !key.startsWith(STORAGE_FOLDER + '/')) return { why: 'not in ' + STORAGE_FOLDER };
    const parts = key.slice(STORAGE_FOLDER.length + 1).split('/');
    if (parts.some((part) => part === '' || part === '.' || part === '..')) return { why: 'not a plain path' };
    const parent = key.slice(0, key.lastIndexOf('/'));
    if (parent !== STORAGE_FOLDER && !folders.has(parent)) return { why: 'in no folder' };
    if (!value || typeof value !== 'object') return { why: 'not an entry' };
    const mode = value.mode;
    // the bytes make it a file, whatever its mode says (MEMFS keeps them as Int8Array or
    // Uint8Array; a wider view would be misread)
    const isFile = ArrayBuffer.isView(value.contents) && value.contents.BYTES_PER_ELEMENT === 1;
    const isFolder = !isFile && Number.isInteger(mode) && (mode & S_IFMT) === S_IFDIR;
    if (!isFile && !isFolder) return { why: modeName(mode) };
    if (isFolder && key === SETTINGS_PATH) return { why: 'a folder where the settings file goes' };
    const type = isFile ? S_IFREG : S_IFDIR;
    const owner = isFile ? 0o600 : 0o700;
    const modeOk = Number.isInteger(mode) && mode === (mode & 0o177777) &&
      (mode & ~0o7777) === type && (mode & owner) === owner;
    const timeOk = value.timestamp instanceof Date && Number.isFinite(value.timestamp.getTime());
    const entry = { timestamp: timeOk ? value.timestamp : new Date(), mode: modeOk ? mode : (isFile ? FILE_MODE : FOLDER_MODE) };
    if (isFile) entry.contents = value.contents;
    const mended = [];
    if (!modeOk) mended.push(Number.isInteger(mode) ? 'mode 0o' + mode.toString(8) : 'no mode');
    if (!timeOk) mended.push('no usable time');
    return mended.length ? { entry, why: mended.join(', ') } : { entry };
  }

  // What to keep of `records` ([key, value] in key order) and what to change in IndexedDB.
  function checkRecords(records) {
    const folders = new Set();
    const result = { kept: [], mended: [], dropped: [], notes: [] };
    for (const [key, value] of records) {
      const { entry, why } = checkRecord(key, value, folders);
      const name = typeof key === 'string' ? key : JSON.stringify(key) || String(key);
      if (why) result.notes.push(name + ': ' + why);
      if (!entry) {
        result.dropped.push(key);
        continue;
      }
      if (why) result.mended.push([key, entry]);
      if ((entry.mode & S_IFMT) === S_IFDIR) folders.add(key);
      result.kept.push([key, entry]);
    }
    return result;
  }

  // ---- IndexedDB, each step a promise ----

  function failed(request, reject) {
    return (event) => {
      if (event) event.preventDefault();  // handled here: not a console error
      reject(request.error || new Error('IndexedDB failed'));
    };
  }

  // The store at IDBFS's version, made as IDBFS makes it when it is new or older.
  function openStore(idb) {
    const IDBFS = runtime('IDBFS');
    return new Promise((resolve, reject) => {
      let fresh = false;
      const request = idb.open(STORAGE_FOLDER, IDBFS.DB_VERSION);
      request.onupgradeneeded = (event) => {
        fresh = event.oldVersion === 0;
        const db = request.result;
        const store = db.objectStoreNames.contains(STORE_NAME)
          ? request.transaction.objectStore(STORE_NAME)
          : db.createObjectStore(STORE_NAME);
        if (!store.indexNames.contains(TIME_INDEX)) store.createIndex(TIME_INDEX, TIME_INDEX, { unique: false });
      };
      request.onsuccess = () => {
        // until it is adopted, another page asking for the store gets it at once
        request.result.onversionchange = () => request.result.close();
        resolve({ db: request.result, fresh });
      };
      request.onerror = failed(request, reject);
    });
  }

  // Why IDBFS cannot use this store, or null.
  function storeFault(db) {
    if (!db.objectStoreNames.contains(STORE_NAME)) return 'it has no ' + STORE_NAME;
    const store = db.transaction([STORE_NAME], 'readonly').objectStore(STORE_NAME);
    if (store.keyPath !== null || store.autoIncrement) return 'its records are not kept by path';
    if (!store.indexNames.contains(TIME_INDEX) || store.index(TIME_INDEX).keyPath !== TIME_INDEX) {
      return 'it has no ' + TIME_INDEX + ' index';
    }
    return null;
  }

  // {records, error}: a record the browser cannot read back ends the reading, and what came
  // before it is still there.
  function readRecords(db) {
    return new Promise((resolve) => {
      const records = [];
      const stop = (error) => resolve({ records, error });
      let request;
      try {
        request = db.transaction([STORE_NAME], 'readonly').objectStore(STORE_NAME).openCursor();
      } catch (e) {
        return stop(e);
      }
      request.onsuccess = () => {
        const cursor = request.result;
        if (!cursor) return stop(null);
        records.push([cursor.primaryKey, cursor.value]);
        cursor.continue();
      };
      request.onerror = failed(request, stop);
    });
  }

  function writeRecords(db, puts, deletes) {
    return new Promise((resolve, reject) => {
      const transaction = db.transaction([STORE_NAME], 'readwrite');
      const store = transaction.objectStore(STORE_NAME);
      for (const key of deletes) store.delete(key);
      for (const [key, entry] of puts) store.put(entry, key);
      transaction.oncomplete = () => resolve();
      transaction.onabort = () => reject(transaction.error || new Error('IndexedDB gave up writing'));
      transaction.onerror = (event) => event.preventDefault();  // the abort that follows says it
    });
  }

  // Whatever records a store IDBFS cannot open still holds, at whatever version it is.
  function salvage(idb) {
    return new Promise((resolve) => {
      let request;
      try {
        request = idb.open(STORAGE_FOLDER);
      } catch (e) {
        return resolve([]);
      }
      request.onupgradeneeded = () => request.transaction.abort();  // not there: make nothing
      request.onerror = (event) => {
        event.preventDefault();
        resolve([]);
      };
      request.onsuccess = () => {
        const db = request.result;
        const done = (records) => {
          db.close();
          resolve(records);
        };
        if (!db.objectStoreNames.contains(STORE_NAME)) return done([]);
        readRecords(db).then((read) => done(read.records));
      };
    });
  }

  function deleteStore(idb) {
    return new Promise((resolve, reject) => {
      const request = idb.deleteDatabase(STORAGE_FOLDER);
      request.onsuccess = () => resolve();
      request.onerror = failed(request, reject);
      // another tab holds it open: it is asked to let go, and the start does not wait past its time
    });
  }

  // The store IDBFS can use, its records checked and mended: {db, check, fresh, remade,
  // problem}; with a problem (the mending could not be written) it is not to be used.
  async function openHealed(idb) {
    let opened = null;
    let fault;
    let read = null;
    try {
      opened = await openStore(idb);
      fault = storeFault(opened.db);
    } catch (e) {
      if (e && e.name === 'SecurityError') throw e;  // refused, not damaged
      fault = oneLine(e);
    }
    if (!fault) {
      read = await readRecords(opened.db);
      if (read.error) fault = 'a record could not be read: ' + oneLine(read.error);
    }
    // what is kept goes into the folder for this visit even when the mending cannot be written
    const written = (db, puts, deletes) => (puts.length || deletes.length
      ? writeRecords(db, puts, deletes).then(() => null, (e) => 'IndexedDB refused: ' + oneLine(e))
      : null);
    if (!fault) {
      const check = checkRecords(read.records);
      const problem = await written(opened.db, check.mended, check.dropped);
      return { db: opened.db, check, fresh: opened.fresh, remade: null, problem };
    }
    if (opened) opened.db.close();
    const check = checkRecords(read ? read.records : await salvage(idb));
    await deleteStore(idb);
    const { db } = await openStore(idb);
    const problem = await written(db, check.kept, []);
    return { db, check, fresh: false, remade: fault, problem };
  }

  function entries(n) {
    return n + (n === 1 ? ' entry' : ' entries');
  }

  // One line for all that was wrong at the start, or null.
  function damageAtStart({ check, fresh, remade }, hasSettings) {
    const notes = check.notes.slice(0, 3).join('; ') + (check.notes.length > 3 ? '; …' : '');
    if (remade) {
      return 'the store could not be read (' + remade + '), so it was made afresh keeping ' +
        entries(check.kept.length) + ' of it' + (notes ? ' (' + notes + ')' : '');
    }
    if (check.notes.length) {
      return 'dropped ' + entries(check.dropped.length) + ' and mended ' + entries(check.mended.length) +
        ' (' + notes + ')';
    }
    if (!hasSettings && storedMark(false)) {
      return 'the browser cleared them before this visit' + (fresh ? '' : ' (the store was empty)') +
        '; the game starts from its defaults';
    }
    return null;
  }

  // The records into the folder, as IDBFS's own filling would write them.
  function fillFolder(kept) {
    const FS = runtime('FS');
    for (const [path, entry] of kept) {
      try {
        if ((entry.mode & S_IFMT) === S_IFDIR) FS.mkdirTree(path, entry.mode);
        else FS.writeFile(path, entry.contents, { canOwn: true });
        FS.chmod(path, entry.mode);
        FS.utime(path, entry.timestamp, entry.timestamp);
      } catch (e) {
        // left out here, so the next save drops it from IndexedDB too
        console.warn('booboo: could not restore ' + path + ': ' + oneLine(e));
      }
    }
  }

  // ---- the store in use ----

  // The connection saves go through. It lets go when another page asks to delete or upgrade the
  // store, and a deleted store is saved again.
  function adopt(db) {
    storage.db = db;
    const lost = (cleared) => {
      if (storage.db !== db) return;
      storage.db = null;
      if (!cleared) return;
      noteStorageDamage('the browser cleared them during this visit; they are saved again');
      persist();
    };
    db.onversionchange = (event) => {
      db.close();
      lost(event.newVersion === null);
    };
    db.onclose = () => lost(true);  // closed by the browser, as when it clears the site's data
  }

  function connected() {
    if (storage.db) return Promise.resolve();
    return openStore(storage.idb).then(({ db }) => adopt(db));
  }

  // The folder's files and folders by path: {timestamp, mode, file} (a file's path to read).
  function folderEntries() {
    const FS = runtime('FS');
    const found = new Map();
    const walk = (folder) => {
      for (const name of FS.readdir(folder)) {
        if (name === '.' || name === '..') continue;
        const path = folder + '/' + name;
        const stat = FS.stat(path);
        if (FS.isDir(stat.mode)) {
          found.set(path, { timestamp: stat.mtime, mode: stat.mode, file: null });
          walk(path);
        } else if (FS.isFile(stat.mode)) {
          found.set(path, { timestamp: stat.mtime, mode: stat.mode, file: path });
        }
      }
    };
    walk(STORAGE_FOLDER);
    return found;
  }

  function recordOf(entry) {
    const record = { timestamp: entry.timestamp, mode: entry.mode };
    if (entry.file) record.contents = runtime('FS').readFile(entry.file);
    return record;
  }

  // Makes the store hold what the folder holds, in one transaction: a record whose time and
  // mode match is left alone, a changed one is written, one the folder no longer has goes.
  function copyOut(db) {
    const local = folderEntries();
    return new Promise((resolve, reject) => {
      const transaction = db.transaction([STORE_NAME], 'readwrite');
      const store = transaction.objectStore(STORE_NAME);
      const give = (e) => {
        reject(e);
        try {
          transaction.abort();
        } catch (ignored) {}  // already over
      };
      transaction.oncomplete = () => resolve();
      transaction.onabort = () => reject(transaction.error || new Error('IndexedDB gave up writing'));
      transaction.onerror = (event) => {
        event.preventDefault();  // said by the rejection, not as a console error
        give(event.target.error);
      };
      const cursor = store.openCursor();
      cursor.onsuccess = () => {
        try {
          const c = cursor.result;
          if (!c) {
            for (const [path, entry] of local) store.put(recordOf(entry), path);
            return;
          }
          const entry = local.get(c.primaryKey);
          const had = c.value;
          const same = entry && had && had.timestamp instanceof Date &&
            had.timestamp.getTime() === entry.timestamp.getTime() && had.mode === entry.mode;
          local.delete(c.primaryKey);
          if (!entry) c.delete();
          else if (!same) c.update(recordOf(entry));
          c.continue();
        } catch (e) {
          give(e);  // a store that throws (a full disk) must not take the page down
        }
      };
    });
  }

  function settingsSaved() {
    return runtime('FS').analyzePath(SETTINGS_PATH).exists;
  }

  // Copies the folder to IndexedDB; a copy asked for while one runs follows it. A connection the
  // browser closed or a store deleted under it is opened afresh once before giving up.
  function persist() {
    if (Module.storageProblem || !storage.idb) return;
    if (storage.busy) {
      storage.again = true;
      return;
    }
    storage.busy = true;
    const once = () => connected().then(() => copyOut(storage.db));
    once()
      .catch((err) => {
        if (!err || (err.name !== 'InvalidStateError' && err.name !== 'NotFoundError')) throw err;
        if (storage.db) storage.db.close();
        storage.db = null;
        return once();
      })
      .then(() => {
        if (settingsSaved()) storedMark(true);
      }, (err) => tellGame('booboo_web_storage_failed', oneLine(err)))
      .catch((e) => console.warn('booboo: ' + oneLine(e)))
      .then(() => {
        storage.busy = false;
        if (storage.again) {
          storage.again = false;
          persist();
        }
      });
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
    FS.mkdir(STORAGE_FOLDER);
    Module.persistSettings = persist;
    const idb = usableIndexedDB();
    if (!idb) {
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
    // A slow store (a busy or old tablet) must not hold the game back: the game starts with its
    // settings in memory, and the store still gets them if it answers within the grace time;
    // only one that never does is a problem worth a warning.
    let gaveUp = null;
    const timer = setTimeout(() => {
      storage.late = true;
      settle(null);
      gaveUp = setTimeout(() => lateAnswer('IndexedDB did not answer in time'), STORAGE_GRACE_MS);
    }, STORAGE_TIMEOUT_MS);
    const lateAnswer = (why, healed) => {
      if (!storage.late) return;
      storage.late = false;
      clearTimeout(gaveUp);
      if (why) {
        if (healed) healed.db.close();
        noteStorageProblem(why);
        tellGame('booboo_web_storage_failed', why);
        return;
      }
      // what the store held is not read into the folder: the game has run on without it, and
      // what it saved meanwhile is copied now
      storage.idb = idb;
      adopt(healed.db);
      persist();
    };
    addRunDependency(STORAGE_DEPENDENCY);
    let healing;
    try {
      FS.mount(runtime('IDBFS'), {}, STORAGE_FOLDER);
      healing = openHealed(idb);
    } catch (e) {
      settle('IndexedDB failed: ' + oneLine(e));
      return;
    }
    healing.then((healed) => {
      if (settled) {
        if (storage.late) lateAnswer(healed.problem, healed);
        else healed.db.close();  // too late: this visit keeps its settings in memory
        return;
      }
      fillFolder(healed.check.kept);
      const hasSettings = settingsSaved();
      const damage = damageAtStart(healed, hasSettings);
      if (damage) noteStorageDamage(damage);
      if (healed.problem) {
        healed.db.close();
        settle(healed.problem);
        return;
      }
      storage.idb = idb;
      adopt(healed.db);
      if (hasSettings) storedMark(true);
      settle(null);
    }, (err) => {
      if (storage.late) lateAnswer('IndexedDB refused: ' + oneLine(err));
      settle('IndexedDB refused: ' + oneLine(err));
    });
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
        await otherBuildOrDamaged(new Problem('damaged', url + ': ' + length + ' bytes, not ' + expected));
      }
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
          .then(sameModule)
          .then((module) => WebAssembly.instantiate(module, imports).then((instance) => receive(instance, module)))
          .catch((e) => showProblem(e instanceof Problem ? e.kind : abortKind(e), e));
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

  const wait = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

  const QUIET_MS = 250;
  const ICON_PATIENCE_MS = 1000;
  const QUIET_PATIENCE_MS = 2000;

  // True once the page's own requests are over, false at `ms`: the document and its fonts have
  // loaded, the browser has fetched the tab's icon (it asks just after the load, through the
  // worker like the rest), and nothing else has come for a moment.
  async function pageQuiet(ms) {
    const end = performance.now() + ms;
    const until = (promise, by) => Promise.race([promise, wait(Math.max(0, Math.min(by, end) - performance.now()))]);
    if (document.readyState !== 'complete') {
      await until(new Promise((resolve) => window.addEventListener('load', resolve, { once: true })), end);
    }
    if (document.fonts) await until(document.fonts.ready, end);
    if (document.readyState !== 'complete') return false;
    const loadedAt = performance.now();
    const loadEnd = () => {
      const navigation = performance.getEntriesByType('navigation')[0];
      return navigation && navigation.loadEventStart > 0 ? navigation.loadEventStart : loadedAt;
    };
    const icon = document.querySelector('link[rel="icon"]');
    const seen = () => performance.getEntriesByType('resource');
    for (;;) {
      const now = performance.now();
      if (now >= end) return false;
      const entries = seen();
      const last = entries.reduce((at, e) => Math.max(at, e.responseEnd), 0);
      // the icon asked again after the load; an engine that never asks gets a second's patience
      const iconDone = !icon || now - loadedAt > ICON_PATIENCE_MS ||
        entries.some((e) => e.name === icon.href && e.startTime >= loadEnd());
      if (iconDone && now - last >= QUIET_MS) return true;
      await wait(50);
    }
  }

  // A new build downloaded during an earlier visit takes over now: the page asks its worker to
  // and reloads when it has. Resolves when this build may start; never, when the page reloads.
  //
  // The old worker lets the new one in only once it has no request to answer. Chromium then stops
  // it, and only a worker running when the new one asks is stopped early: a request that comes
  // while it stops (the tab's icon, build.json) starts it again with its ordinary idle time, half
  // a minute, and under DevTools for ever. So this runs before the page asks for anything more
  // (build.json waits) and asks only once the page's own loading is over; then nothing goes to
  // the old worker until the new one took the page, or the time is up and the old build starts.
  async function newBuildTakesOver() {
    if (!workersUsable() || !session() || reloadedFor) return;
    const container = navigator.serviceWorker;
    let registration = null;
    try {
      registration = await container.getRegistration();
    } catch (e) {
      return;
    }
    const waiting = registration && registration.waiting;
    if (!waiting) return;
    const asked = performance.now();
    // a page still loading is not asked at all: the new build then waits, whole, for a later launch
    if (!(await pageQuiet(QUIET_PATIENCE_MS))) {
      booboo.tookOver = 'not asked';
      return;
    }
    const activated = () => waiting.state === 'activating' || waiting.state === 'activated';
    // the new worker is active once it took the page (controllerchange) or this page had no worker
    const tookOver = await new Promise((resolve) => {
      const timer = setTimeout(() => resolve(false), Math.max(0, asked + TAKE_OVER_TIMEOUT_MS - performance.now()));
      const check = () => {
        if (!activated() && waiting.state !== 'redundant' && container.controller !== waiting) return;
        clearTimeout(timer);
        resolve(waiting.state !== 'redundant');
      };
      waiting.addEventListener('statechange', check);
      container.addEventListener('controllerchange', check);
      waiting.postMessage({ booboo: 'take-over' });
      check();
    });
    booboo.tookOver = waiting.state;
    booboo.takeOverMs = Math.round(performance.now() - asked);
    // the reload meets the new worker (a navigation waits for it to finish activating); a build
    // that failed to take over leaves the old one, which starts as it is
    if (tookOver && reloadOnce('new build')) await never();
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
    const old = missingFeature();
    if (old) {
      showProblem(old);
      return;
    }
    setState('loading');
    setProgress(0);
    show('loading');
    try {
      // before anything else is asked of the old worker, which would hold the new one back
      await newBuildTakesOver();
      const build = await fetchBuild();
      await sameBuildAs(build);
      const wasm = compileModule(build);
      const download = wholePackage(build, fetchPackage(build));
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
