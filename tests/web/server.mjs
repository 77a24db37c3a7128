// The one static server over the built site, on 127.0.0.1, for playing by hand (tools/web.sh), the
// browser tests and the browser benchmark, with faults a test can switch on per file.
//
//   const server = new SiteServer(dir); await server.start();   // server.url ends in '/'
//   server.fault('booboo.data', { status: 404 });   // answered with that status
//   server.fault('booboo.data', { truncate: 0.5 }); // a shorter file, its own length announced
//   server.fault('booboo.data', { cut: 0.5 });      // the full length announced, then the line drops
//   server.fault('booboo.data', { delayMs: 1500 }); // answered late
//   server.fault('page.js', { replaceSite: dir });  // the site is replaced by dir as this is asked
//   await server.stop(); await server.start();      // the same port again
//   server.prelude(fn, arg);  // index.html runs fn(arg) before page.js: an init script for
//                             // every engine, where a driver has none of its own
//   server.base = '/games/booboo/';   // the site under a sub-path (set before start; url follows)
//   server.serviceWorkerAllowed = false;  // a plain server: no wider scope for the worker
//   server.root = otherDir;          // may change at any time: each request reads the folder then
// The folder's address without its slash is redirected to it, as static servers do, and sw.js
// comes with Service-Worker-Allowed naming that address, so the worker may answer it offline.
// Faults and requests name files relative to the base.
import http from 'node:http';
import fs from 'node:fs/promises';
import path from 'node:path';

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.json': 'application/json',
  '.webmanifest': 'application/manifest+json',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
  '.ico': 'image/x-icon',
  '.txt': 'text/plain; charset=utf-8',
};

export function contentType(file) {
  return TYPES[path.extname(file).toLowerCase()] || 'application/octet-stream';
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

export class SiteServer {
  constructor(root) {
    this.root = path.resolve(root);
    this.port = 0;
    this.base = '/';
    this.serviceWorkerAllowed = true;
    this.faults = new Map();
    this.requests = [];   // {file, status}, in order of arrival
    this.preludes = [];
    this.server = null;
  }

  get url() {
    return `http://127.0.0.1:${this.port}${this.base}`;
  }

  fault(file, how) {
    this.faults.set(file, how);
  }

  clearFaults() {
    this.faults.clear();
  }

  prelude(fn, arg) {
    this.preludes.push(`(${fn})(${JSON.stringify(arg === undefined ? null : arg)});`);
  }

  clearPreludes() {
    this.preludes = [];
  }

  withPreludes(file, body) {
    if (file !== 'index.html' || !this.preludes.length) return body;
    const html = body.toString('utf8');
    // page.js may carry its build's version in a query
    const at = html.search(/<script src="page\.js[?"]/);
    if (at < 0) throw new Error('index.html loads no page.js to run a prelude before');
    // a </script> inside a prelude's text must not end its element early
    const code = this.preludes.join('\n').replaceAll('</script', '<\\/script');
    return Buffer.from(`${html.slice(0, at)}<script>${code}</script>\n${html.slice(at)}`);
  }

  requested(file) {
    return this.requests.filter((r) => r.file === file).length;
  }

  async start() {
    if (this.server) return;
    const server = http.createServer((req, res) => {
      this.answer(req, res).catch((e) => {
        if (!res.headersSent) res.writeHead(500).end(String(e));
        else res.destroy();
      });
    });
    await new Promise((resolve, reject) => {
      server.once('error', reject);
      // the first start picks a free port; a restart must take the same one, so pages reload there
      server.listen(this.port, '127.0.0.1', () => {
        server.off('error', reject);
        resolve();
      });
    });
    this.port = server.address().port;
    this.server = server;
  }

  async stop() {
    const server = this.server;
    if (!server) return;
    this.server = null;
    const closed = new Promise((resolve) => server.close(resolve));
    // a browser keeps idle connections open; the port must go dark now, not when they time out
    server.closeAllConnections();
    await closed;
  }

  async answer(req, res) {
    const pathname = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    if (this.base !== '/' && pathname + '/' === this.base) {
      this.requests.push({ file: '', status: 301 });
      res.writeHead(301, { Location: this.base, 'Cache-Control': 'no-cache' }).end();
      return;
    }
    const inside = pathname.startsWith(this.base);
    const rest = inside ? pathname.slice(this.base.length) : pathname;
    const file = rest === '' ? 'index.html' : rest.replace(/^\/+/, '');
    const fault = (inside && this.faults.get(file)) || {};
    const record = { file, status: 200 };
    this.requests.push(record);

    if (fault.delayMs) await sleep(fault.delayMs);
    if (fault.replaceSite) this.root = path.resolve(fault.replaceSite);
    const full = path.resolve(this.root, file);
    if (req.method !== 'GET' && req.method !== 'HEAD') {
      record.status = 405;
      res.writeHead(405, { Allow: 'GET, HEAD' }).end();
      return;
    }
    if (fault.status) {
      record.status = fault.status;
      res.writeHead(fault.status, { 'Content-Type': 'text/plain', 'Cache-Control': 'no-cache' });
      res.end(`fault: ${fault.status}\n`);
      return;
    }
    let body;
    try {
      if (!inside || !full.startsWith(path.resolve(this.root) + path.sep)) throw new Error('outside the site');
      body = this.withPreludes(file, await fs.readFile(full));
    } catch {
      record.status = 404;
      res.writeHead(404, { 'Content-Type': 'text/plain', 'Cache-Control': 'no-cache' }).end('not found\n');
      return;
    }
    const headers = { 'Content-Type': contentType(file), 'Cache-Control': 'no-cache' };
    if (file === 'sw.js' && this.serviceWorkerAllowed && this.base !== '/') {
      headers['Service-Worker-Allowed'] = this.base.slice(0, -1);
    }
    if (fault.truncate !== undefined) body = body.subarray(0, Math.floor(body.length * fault.truncate));
    headers['Content-Length'] = body.length;
    res.writeHead(200, headers);
    if (req.method === 'HEAD') {
      res.end();
      return;
    }
    if (fault.cut !== undefined) {
      const part = body.subarray(0, Math.floor(body.length * fault.cut));
      record.status = 'cut';
      res.write(part, () => setTimeout(() => res.destroy(), 50));
      return;
    }
    res.end(body);
  }
}

// `node tests/web/server.mjs [DIR] [PORT] [BASE]` serves a site by hand, to play it or look at it
// in a browser (tools/web.sh builds the site and serves it so). BASE (say /games/booboo/) serves it
// under that sub-path, as a real host might.
if (import.meta.url === `file://${process.argv[1]}`) {
  const root = process.argv[2] || new URL('../../build/web/site', import.meta.url).pathname;
  const server = new SiteServer(root);
  server.port = Number(process.argv[3] || 0);
  const base = (process.argv[4] || '').replace(/^\/+|\/+$/g, '');
  if (base) server.base = `/${base}/`;
  await server.start();
  console.log(`Boo-Boo Clinic in the browser: ${server.url} (serving ${root})`);
}
