// The site as web/make_site.py puts it together, and its offline worker (web/sw.js.in) run without
// a browser against a stand-in cache and network: which bytes the worker keeps and serves for
// which request, what it refuses, and what the site script writes for which inputs. The live and
// update tests see the same files in the three browsers. Run once: the files are the same
// whichever engine loads them.
import { spawnSync } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import vm from 'node:vm';
import { REPO, check } from './lib.mjs';

const SW_TEMPLATE = path.join(REPO, 'web/sw.js.in');
const MAKE_SITE = path.join(REPO, 'web/make_site.py');
const ORIGIN = 'http://127.0.0.1:8000';
const FOLDER = ORIGIN + '/game/';

const sha256 = (bytes) => crypto.createHash('sha256').update(bytes).digest('hex');
const same = (a, b) => JSON.stringify(a) === JSON.stringify(b);

// A cache as the worker uses one: responses by address, the query ignored when asked to.
class StandInCache {
  constructor() { this.entries = new Map(); }
  async put(url, response) { this.entries.set(url, response); }
  async match(url, options) {
    const bare = (u) => (options && options.ignoreSearch ? u.split('?')[0] : u);
    for (const [key, response] of this.entries) if (bare(key) === bare(url)) return response.clone();
    return undefined;
  }
}

// The worker of a build of `files` ({cache key: bytes}), with `network` answering fetches
// ({address: bytes | status}; the rest fail); a cache write of `refusedWrite` fails.
function loadWorker(files, network = {}, refusedWrite = null) {
  const listed = Object.fromEntries(Object.entries(files).map(([k, b]) => [k, [b.length, sha256(b)]]));
  const source = fs.readFileSync(SW_TEMPLATE, 'utf8').replace('@VERSION@', 'v1').replace('@FILES@', JSON.stringify(listed));
  const listeners = {};
  const stores = new Map();
  const fetched = [];
  const worker = {
    skipped: 0,
    location: { href: FOLDER + 'sw.js' },
    addEventListener: (kind, fn) => { listeners[kind] = fn; },
    skipWaiting() { worker.skipped += 1; return Promise.resolve(); },
  };
  const caches = {
    async open(name) {
      if (!stores.has(name)) stores.set(name, new StandInCache());
      const cache = stores.get(name);
      if (refusedWrite) {
        const put = cache.put.bind(cache);
        cache.put = async (url, response) => {
          if (url.endsWith(refusedWrite)) throw new Error('quota');
          return put(url, response);
        };
      }
      return cache;
    },
    async keys() { return [...stores.keys()]; },
    async delete(name) { return stores.delete(name); },
  };
  const fetch = async (request, options) => {
    const url = typeof request === 'string' ? request : request.url;
    fetched.push([url, options]);
    const answer = network[url];
    if (answer === undefined) throw new TypeError('Failed to fetch');
    if (typeof answer === 'number') return new Response('no', { status: answer });
    return new Response(answer, { status: 200, headers: { 'Content-Length': String(answer.length), 'Content-Encoding': 'gzip', 'X-Kept': 'yes' } });
  };
  const context = { self: worker, caches, fetch, crypto: globalThis.crypto, Response, Headers, URL, Uint8Array, Array,
    Object, Promise, Error, TypeError, encodeURIComponent, console };
  vm.runInNewContext(source, context, { filename: SW_TEMPLATE });
  // dispatches an event; resolves with what it waited for or answered with
  const dispatch = async (kind, fields = {}) => {
    let waited = null;
    let answered = null;
    const event = { ...fields, waitUntil: (p) => { waited = p; }, respondWith: (p) => { answered = p; } };
    listeners[kind](event);
    if (waited) await waited;
    return answered === null ? null : await answered;
  };
  return { dispatch, stores, fetched, worker };
}

const FILES = () => ({
  './': Buffer.from('<html>index</html>'),
  'index.html': Buffer.from('<html>index</html>'),
  'page.js': Buffer.from('page'),
  'booboo.data': Buffer.from([0, 1, 2, 3, 255]),
  'build.json': Buffer.from('{"version":"v1"}'),
});
const networkFor = (files) => Object.fromEntries(Object.entries(files).map(([k, b]) => [new URL(k, FOLDER).href + '?v=v1', b]));

async function bytesOf(response) {
  return response ? Buffer.from(await response.arrayBuffer()) : null;
}

async function installed(files = FILES(), network = networkFor(files)) {
  const w = loadWorker(files, network);
  let error = null;
  await w.dispatch('install').catch((e) => { error = e; });
  return { ...w, error };
}

const CASES = [
  ['the worker keeps every file of its build, fetched afresh, with exactly the bytes listed', async () => {
    const files = FILES();
    const w = await installed(files);
    check(w.error === null, `install failed: ${w.error}`);
    check(same([...w.stores.keys()], ['booboo-v1']), `caches ${[...w.stores.keys()]}`);
    check(same(w.fetched.map(([u, o]) => [u, o]).sort(), Object.keys(files).map((k) =>
      [new URL(k, FOLDER).href + '?v=v1', { cache: 'no-cache' }]).sort()), `fetched ${JSON.stringify(w.fetched)}`);
    const cache = w.stores.get('booboo-v1');
    for (const [key, bytes] of Object.entries(files)) {
      const kept = cache.entries.get(new URL(key, FOLDER).href);
      check(kept && (await bytesOf(kept.clone())).equals(bytes), `${key}: not kept as shipped`);
      check(kept.status === 200 && kept.headers.get('Content-Encoding') === null &&
        kept.headers.get('Content-Length') === null && kept.headers.get('X-Kept') === 'yes', `${key}: headers ${[...kept.headers]}`);
    }
  }],
  ['a file refused keeps nothing of the build: an error status, a short file, other bytes, a failed write', async () => {
    const cases = [
      ['page.js', 404, 'page.js: HTTP 404'],
      ['page.js', Buffer.from('pag'), 'page.js: 3 bytes, not 4'],
      ['booboo.data', Buffer.from([0, 1, 2, 3, 254]), 'booboo.data: not the bytes of build v1'],
      ['./', undefined, 'Failed to fetch'],
    ];
    for (const [file, answer, why] of cases) {
      const files = FILES();
      const network = networkFor(files);
      network[new URL(file, FOLDER).href + '?v=v1'] = answer;
      const w = await installed(files, network);
      check(w.error && w.error.message === why, `${file}: "${w.error && w.error.message}", not "${why}"`);
      check(w.stores.size === 0 || w.stores.get('booboo-v1').entries.size === 0, `${file}: a part of the build was kept`);
    }
    const w = loadWorker(FILES(), networkFor(FILES()), 'page.js');
    let error = null;
    await w.dispatch('install').catch((e) => { error = e; });
    check(error && error.message === 'quota' && w.stores.size === 0, `a failed write left ${[...w.stores.keys()]}`);
  }],
  ['taking over removes the other builds\' caches and only those', async () => {
    const w = await installed();
    for (const name of ['booboo-old', 'booboo-v0', 'someone-else', 'booboo']) await w.stores.set(name, new StandInCache());
    await w.dispatch('activate');
    check(same([...w.stores.keys()].sort(), ['booboo', 'booboo-v1', 'someone-else']), `left ${[...w.stores.keys()]}`);
  }],
  ['the worker takes over when asked, and tells its version to a port', async () => {
    const w = loadWorker(FILES());
    const posted = [];
    const port = { postMessage: (m) => posted.push(m) };
    for (const data of [null, {}, { booboo: 'other' }, { booboo: 'version' }]) await w.dispatch('message', { data, ports: [] });
    check(w.worker.skipped === 0 && posted.length === 0, 'an unknown message did something');
    await w.dispatch('message', { data: { booboo: 'version' }, ports: [port] });
    check(same(posted, [{ version: 'v1' }]) && w.worker.skipped === 0, `posted ${JSON.stringify(posted)}`);
    await w.dispatch('message', { data: { booboo: 'take-over' }, ports: [port] });
    check(w.worker.skipped === 1 && posted.length === 1, 'take-over did not skip the waiting');
  }],
  ['each request gets the kept bytes, a redirect, the network, or is left alone', async () => {
    const files = FILES();
    const w = await installed(files);
    // what is kept differs from the network from here on, so the answer says where it came from
    const network = { [FOLDER + 'other.png']: Buffer.from('net'), [FOLDER + 'page.js']: Buffer.from('net page') };
    const fresh = loadWorker(files, network);
    fresh.stores.set('booboo-v1', w.stores.get('booboo-v1'));
    const get = (url, mode = 'no-cors', method = 'GET') => fresh.dispatch('fetch', { request: { url, mode, method } });
    const cases = [
      [FOLDER + 'page.js', 'no-cors', 'GET', 'page'],
      [FOLDER + 'page.js?v=v1', 'no-cors', 'GET', 'page'],
      [FOLDER + 'booboo.data?v=v1', 'cors', 'GET', files['booboo.data']],
      [FOLDER + 'build.json', 'cors', 'GET', '{"version":"v1"}'],
      [FOLDER + 'page.js?v=v2', 'no-cors', 'GET', null],
      [FOLDER + 'page.js', 'no-cors', 'POST', null],
      [FOLDER + 'other.png', 'no-cors', 'GET', null],
      ['http://elsewhere:8000/game/page.js', 'no-cors', 'GET', null],
      [ORIGIN + '/page.js', 'no-cors', 'GET', null],
      [ORIGIN + '/gamepage.js', 'no-cors', 'GET', null],
      [FOLDER, 'navigate', 'GET', '<html>index</html>'],
      [FOLDER + '?record', 'navigate', 'GET', '<html>index</html>'],
      [FOLDER + 'index.html', 'navigate', 'GET', '<html>index</html>'],
      [FOLDER + 'page.js', 'navigate', 'GET', null],
      [FOLDER, 'no-cors', 'GET', '<html>index</html>'],
      [ORIGIN + '/game', 'navigate', 'GET', 'redirect ' + FOLDER],
      [ORIGIN + '/game?record', 'navigate', 'GET', 'redirect ' + FOLDER + '?record'],
      [ORIGIN + '/game', 'no-cors', 'GET', null],
    ];
    for (const [url, mode, method, want] of cases) {
      const answer = await get(url, mode, method);
      let got = null;
      if (answer && answer.status === 301) got = 'redirect ' + answer.headers.get('Location');
      else if (answer) got = await bytesOf(answer);
      const ok = want === null || typeof want === 'string' && want.startsWith('redirect ')
        ? got === want : got && got.equals(Buffer.from(want));
      check(ok, `${method} ${url} (${mode}): ${got}, not ${want}`);
    }
    // a file the cache lost comes from the network
    w.stores.get('booboo-v1').entries.delete(FOLDER + 'page.js');
    const fallback = await bytesOf(await get(FOLDER + 'page.js'));
    check(fallback && fallback.toString() === 'net page', `a lost file answered ${fallback}`);
  }],
];

// ---------- the site script ----------

// A build folder and an asset folder in a temporary place: `assets` {name: text}.
function siteInputs(root, assets) {
  const build = path.join(root, 'build');
  const assetDir = path.join(root, 'assets');
  fs.mkdirSync(build, { recursive: true });
  fs.mkdirSync(assetDir, { recursive: true });
  fs.writeFileSync(path.join(build, 'booboo.js'), 'var Module;\n');
  fs.writeFileSync(path.join(build, 'booboo.wasm'), Buffer.from([0, 0x61, 0x73, 0x6d]));
  for (const [name, text] of Object.entries(assets)) fs.writeFileSync(path.join(assetDir, name), text);
  return { build, assetDir };
}

function makeSite(...args) {
  const run = spawnSync('python3', [MAKE_SITE, ...args], { encoding: 'utf8' });
  return { status: run.status, out: run.stdout, err: run.stderr };
}

function withTemp(fn) {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'booboo-site-'));
  try {
    return fn(root);
  } finally {
    fs.rmSync(root, { recursive: true, force: true });
  }
}

const SITE_CASES = [
  ['the site script packs the files in name order, lists each, stamps every file with one version', () => withTemp((root) => {
    // c.png is drawn from its page, so the index keeps it out of the download
    const index = '# texture pages\npage page-x.png 4 4\npage-x.png 2 2 768 1024 0 0 768 1024 768 1024 opaque c.png\n';
    const { build, assetDir } = siteInputs(root, { 'b.txt': 'bee', 'a.txt': 'a', 'empty.txt': '', 'c.png': 'sea', 'pages.txt': index });
    fs.mkdirSync(path.join(assetDir, 'folder'));
    const site = path.join(root, 'site');
    const made = makeSite(build, site, assetDir);
    check(made.status === 0, `make_site failed: ${made.err}`);
    const text = fs.readFileSync(path.join(site, 'build.json'), 'utf8');
    const json = JSON.parse(text);
    const version = json.version;
    // keys sorted and two spaces deep, so the same build reads the same
    const sorted = (v) => (Array.isArray(v) ? v.map(sorted) : v && typeof v === 'object'
      ? Object.fromEntries(Object.keys(v).sort().map((k) => [k, sorted(v[k])])) : v);
    check(text === JSON.stringify(sorted(json), null, 2) + '\n', `build.json written as ${text}`);
    check(/^[0-9a-f]{12}$/.test(version) && made.out === `site ${site}: version ${version}\n`, `version ${version}, said ${made.out}`);
    const data = fs.readFileSync(path.join(site, 'booboo.data'));
    check(data.toString() === 'abee' + index, `packed ${data}`);
    check(same(json.assets, [['a.txt', 0, 1], ['b.txt', 1, 4], ['empty.txt', 4, 4], ['pages.txt', 4, 4 + index.length]]),
      `listed ${JSON.stringify(json.assets)}`);
    const shipped = (name) => fs.readFileSync(path.join(site, name));
    for (const name of ['booboo.js', 'booboo.wasm', 'booboo.data']) {
      check(json.files[name] === shipped(name).length && json.sha256[name] === sha256(shipped(name)), `${name}: listed wrongly`);
    }
    check(same(Object.keys(json.files).sort(), ['booboo.data', 'booboo.js', 'booboo.wasm']), `files ${Object.keys(json.files)}`);
    check(shipped('booboo.js').toString() === `var Module;\n\n;if (self.booboo) self.booboo.moduleBuild = "${version}";\n`,
      `booboo.js: ${shipped('booboo.js')}`);
    check(shipped('page.css').toString().endsWith(`:root { --booboo-build: "${version}"; }\n`), 'page.css not stamped');
    for (const name of ['index.html', 'page.js']) {
      const text = shipped(name).toString();
      check(text.includes(version) && !text.includes('@VERSION@'), `${name} not stamped`);
    }
    // the worker keeps every shipped file, the address of the folder too, by size and hash
    const sw = shipped('sw.js').toString();
    const listing = /const FILES = (\{[\s\S]*?\n\});/.exec(sw)[1];
    const files = JSON.parse(listing);
    check(listing === JSON.stringify(files, null, 2), `the worker's list written as ${listing.slice(0, 80)}`);
    const keys = ['./', 'booboo.data', 'booboo.js', 'booboo.wasm', 'build.json', 'icons/icon-192.png', 'icons/icon-512.png',
      'icons/icon-maskable-512.png', 'index.html', 'manifest.webmanifest', 'page.css', 'page.js'];
    check(same(Object.keys(files).sort(), keys), `the worker keeps ${Object.keys(files)}`);
    for (const key of keys) {
      const bytes = shipped(key === './' ? 'index.html' : key);
      check(same(files[key], [bytes.length, sha256(bytes)]), `${key}: the worker's list says ${files[key]}`);
    }
    check(sw.includes(`const VERSION = '${version}';`), 'the worker does not name the version');
    // the same inputs give the same site, and a site's own booboo.js as input gives it again
    const again = path.join(root, 'again');
    fs.copyFileSync(path.join(site, 'booboo.js'), path.join(build, 'booboo.js'));
    const second = makeSite(build, again, assetDir);
    check(second.status === 0, `the second site failed: ${second.err}`);
    check(JSON.parse(fs.readFileSync(path.join(again, 'build.json'), 'utf8')).version === version &&
      fs.readFileSync(path.join(again, 'booboo.js')).equals(shipped('booboo.js')), 'the site\'s own booboo.js made another build');
    // one byte changed anywhere is a new version; the old site is replaced
    for (const [file, text] of [[path.join(assetDir, 'a.txt'), 'b'], [path.join(build, 'booboo.wasm'), 'wasm']]) {
      fs.writeFileSync(file, text);
      fs.writeFileSync(path.join(site, 'old-build-only.txt'), 'stale');
      check(makeSite(build, site, assetDir).status === 0, 'a site could not replace its old self');
      const next = JSON.parse(fs.readFileSync(path.join(site, 'build.json'), 'utf8')).version;
      check(next !== version, `${path.basename(file)} changed, the version did not`);
      check(!fs.existsSync(path.join(site, 'old-build-only.txt')), 'a file of the old site stayed');
    }
  })],
  ['the site script refuses bad calls with one line and replaces only a site of its own', () => withTemp((root) => {
    const { build, assetDir } = siteInputs(root, { 'a.txt': 'a' });
    const site = path.join(root, 'site');
    for (const args of [[], [build], [build, site, assetDir, 'more']]) {
      const run = makeSite(...args);
      check(run.status === 2 && run.err.startsWith('usage: python3 web/make_site.py'), `${args.length} arguments: ${run.status} ${run.err}`);
    }
    const other = path.join(root, 'other');
    fs.mkdirSync(other);
    fs.writeFileSync(path.join(other, 'keep.txt'), 'mine');
    const refused = makeSite(build, other, assetDir);
    check(refused.status === 1 && refused.err === `make_site: refusing to replace ${other}: it is not empty and not a site made by this script\n` &&
      fs.existsSync(path.join(other, 'keep.txt')), `a folder not a site: ${refused.status} ${refused.err}`);
    const noAssets = makeSite(build, site, path.join(root, 'none'));
    check(noAssets.status === 1 && noAssets.err === `make_site: missing asset folder: ${path.join(root, 'none')}\n`, `no assets: ${noAssets.err}`);
    fs.rmSync(path.join(build, 'booboo.wasm'));
    const noWasm = makeSite(build, site, assetDir);
    check(noWasm.status === 1 && noWasm.err === `make_site: missing input: ${path.join(build, 'booboo.wasm')}\n`, `no wasm: ${noWasm.err}`);
  })],
];

// A copy of the site script and the page's files in `root`, beside the repository's asset code,
// for faults in the inputs that the repository itself never has.
function scriptCopy(root) {
  const web = path.join(root, 'web');
  fs.mkdirSync(web, { recursive: true });
  for (const name of ['make_site.py', 'sw.js.in', 'index.html', 'page.css', 'page.js', 'manifest.webmanifest']) {
    fs.copyFileSync(path.join(REPO, 'web', name), path.join(web, name));
  }
  fs.mkdirSync(path.join(root, 'assets'), { recursive: true });
  fs.symlinkSync(path.join(REPO, 'assets/src'), path.join(root, 'assets/src'));
  fs.cpSync(path.join(REPO, 'assets/web'), path.join(root, 'assets/web'), { recursive: true });
  return web;
}

const INPUT_CASES = [
  ['the site script names each input it cannot use', () => withTemp((root) => {
    const web = scriptCopy(root);
    const { build, assetDir } = siteInputs(path.join(root, 'in'), { 'a.txt': 'a' });
    const run = () => {
      const r = spawnSync('python3', [path.join(web, 'make_site.py'), build, path.join(root, 'site'), assetDir], { encoding: 'utf8' });
      return [r.status, r.stderr];
    };
    check(run()[0] === 0, `the copy does not make a site: ${run()[1]}`);
    const edit = (name, change) => {
      const file = path.join(web, name);
      const before = fs.readFileSync(file, 'utf8');
      fs.writeFileSync(file, change(before));
      return () => fs.writeFileSync(file, before);
    };
    const removed = (file) => {
      const before = fs.readFileSync(file);
      fs.rmSync(file);
      return () => fs.writeFileSync(file, before);
    };
    const cases = [
      [() => edit('index.html', (t) => t.replaceAll('@VERSION@', 'v')), 'make_site: web/index.html must hold @VERSION@\n'],
      [() => edit('page.js', (t) => t.replaceAll('@VERSION@', 'v')), 'make_site: web/page.js must hold @VERSION@\n'],
      [() => edit('sw.js.in', (t) => t + '// @FILES@\n'), 'make_site: sw.js.in must hold @FILES@ exactly once\n'],
      [() => edit('sw.js.in', (t) => t.replaceAll('@VERSION@', 'v')), 'make_site: sw.js.in must hold @VERSION@ exactly once\n'],
      [() => removed(path.join(root, 'assets/web/icon-512.png')),
        `make_site: missing input: ${path.join(root, 'assets/web/icon-512.png')} (run python3 assets/generate.py web)\n`],
      [() => removed(path.join(web, 'page.css')),
        `make_site: missing input: ${path.join(web, 'page.css')}\n`],
    ];
    for (const [apply, why] of cases) {
      const undo = apply();
      const [status, err] = run();
      undo();
      check(status === 1 && err === why, `${why.trim()}: ${status} ${err}`);
    }
    // a stamp that is not the script's own stays; without a page index every file is packed
    fs.writeFileSync(path.join(build, 'booboo.js'), 'var Module;\n\n;if (self.booboo) self.booboo.moduleBuild = "not hex";\n');
    fs.writeFileSync(path.join(assetDir, 'c.png'), 'sea');
    check(run()[0] === 0, 'the site failed');
    const site = path.join(root, 'site');
    const js = fs.readFileSync(path.join(site, 'booboo.js'), 'utf8');
    check(js.startsWith('var Module;\n\n;if (self.booboo) self.booboo.moduleBuild = "not hex";\n') && js.split('moduleBuild').length === 3, `booboo.js: ${js}`);
    const json = JSON.parse(fs.readFileSync(path.join(site, 'build.json'), 'utf8'));
    check(same(json.assets, [['a.txt', 0, 1], ['c.png', 1, 4]]), `packed ${JSON.stringify(json.assets)}`);
    // a glue script that is nothing but an earlier stamp loses it too
    const stamp = (v) => `\n;if (self.booboo) self.booboo.moduleBuild = "${v}";\n`;
    fs.writeFileSync(path.join(build, 'booboo.js'), stamp('0123abcd'));
    check(run()[0] === 0, 'the site failed');
    const version = JSON.parse(fs.readFileSync(path.join(site, 'build.json'), 'utf8')).version;
    check(fs.readFileSync(path.join(site, 'booboo.js'), 'utf8') === stamp(version), 'an earlier stamp at the very start stayed');
    // a site folder that cannot be made is one line, not a trace
    const blocked = path.join(root, 'file');
    fs.writeFileSync(blocked, 'x');
    const r = spawnSync('python3', [path.join(web, 'make_site.py'), build, path.join(blocked, 'site'), assetDir], { encoding: 'utf8' });
    check(r.status === 1 && /^make_site: .*Not a directory.*\n$/.test(r.stderr), `a blocked site folder: ${r.status} ${r.stderr}`);
  })],
];

export async function tests() {
  return [...CASES.map(([what, run]) => ({ name: `offline worker: ${what}`, engines: ['chromium'], parallel: true, run })),
    ...[...SITE_CASES, ...INPUT_CASES].map(([what, run]) => ({ name: `site script: ${what}`, engines: ['chromium'], parallel: true, run }))];
}
