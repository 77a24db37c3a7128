#!/usr/bin/env python3
"""Serves a folder on 127.0.0.1 with the types a browser game needs (the module as
application/wasm, the web app manifest), revalidated on every load so a new build shows up.
Usage: serve-web.py FOLDER PORT [BASE]

BASE (say /games/booboo/) serves the folder under that sub-path, as a real host might; its
address without the slash is redirected to it, and sw.js names that address in
Service-Worker-Allowed, so the offline copy answers it too."""
import functools
import http.server
import sys
import urllib.parse

TYPES = {
    ".wasm": "application/wasm",
    ".js": "text/javascript",
    ".webmanifest": "application/manifest+json",
    ".data": "application/octet-stream",
    ".json": "application/json",
}


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, **TYPES}
    base = "/"

    def inside(self):
        """The path below the base, or None for one outside it."""
        path = urllib.parse.urlsplit(self.path).path
        if not path.startswith(self.base):
            return None
        return "/" + path[len(self.base):]

    def send_head(self):
        path = urllib.parse.urlsplit(self.path).path
        if self.base != "/" and path + "/" == self.base:
            self.send_response(301)
            self.send_header("Location", self.base)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return None
        rest = self.inside()
        if rest is None:
            self.send_error(404, "outside the site")
            return None
        self.path = rest + (("?" + urllib.parse.urlsplit(self.path).query) if "?" in self.path else "")
        return super().send_head()

    def end_headers(self):
        self.send_header("Cache-Control", "no-cache")
        if self.base != "/" and urllib.parse.urlsplit(self.path).path == "/sw.js":
            self.send_header("Service-Worker-Allowed", self.base[:-1])
        super().end_headers()


def main(argv):
    if len(argv) not in (3, 4):
        sys.exit(__doc__)
    folder, port = argv[1], int(argv[2])
    base = "/" + argv[3].strip("/") + "/" if len(argv) == 4 and argv[3].strip("/") else "/"
    handler = functools.partial(type("SiteHandler", (Handler,), {"base": base}), directory=folder)
    with http.server.ThreadingHTTPServer(("127.0.0.1", port), handler) as server:
        print(f"Boo-Boo Clinic in the browser: http://127.0.0.1:{port}{base}", flush=True)
        try:
            server.serve_forever()
        except KeyboardInterrupt:
            pass


if __name__ == "__main__":
    main(sys.argv)
