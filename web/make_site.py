#!/usr/bin/python3
"""Puts the browser build and its page together into a folder a web server can serve.

    python3 web/make_site.py BUILD_DIR SITE_DIR [ASSET_DIR]

BUILD_DIR holds booboo.js and booboo.wasm from the emscripten build; ASSET_DIR
(assets/game/ by default) the packaged files (all but the pictures the texture page
index lists: the game draws those from their pages), which go into booboo.data one after
another in name order, with where each lies in build.json: the page downloads that
one file beside the module and writes the files into /assets itself, so the module
starts while the files still arrive.
SITE_DIR is made afresh (it must be empty, missing, or a site this script made).
It gets the page, the icons from assets/web/, build.json (sizes, version, the
packaged files, their hashes) and sw.js. The version is a hash of every shipped byte, so the
same inputs always give the same site and any change gives a new version.

Every file the page runs carries that version, so that a page can tell when it was handed
files of two builds (a site replaced while it loads): index.html and page.js hold it in place
of @VERSION@, page.css and booboo.js get a line naming it, build.json and sw.js hold it. The
worker's list gives the size and SHA-256 of every file it keeps, so that it can refuse a
download cut short or mixed with another build.
"""

import hashlib
import json
import os
import re
import shutil
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets", "src"))
import pages  # noqa: E402  the texture page index

HERE = os.path.dirname(os.path.abspath(__file__))
ICONS_DIR = os.path.join(HERE, "..", "assets", "web")
DEFAULT_ASSET_DIR = os.path.join(HERE, "..", "assets", "game")
BUILT_FILES = ["booboo.js", "booboo.wasm"]
MODULE_FILES = BUILT_FILES + ["booboo.data"]
PAGE_FILES = ["index.html", "page.css", "page.js", "manifest.webmanifest"]
ICON_FILES = ["icon-192.png", "icon-512.png", "icon-maskable-512.png"]
SW_TEMPLATE = os.path.join(HERE, "sw.js.in")
TOKEN = "@VERSION@"
# where each file names its build, besides @VERSION@ in index.html and page.js
STAMPS = {
    "page.css": '\n/* the build this page belongs to: page.js compares it with its own */\n'
                ':root { --booboo-build: "%s"; }\n',
    "booboo.js": '\n;if (self.booboo) self.booboo.moduleBuild = "%s";\n',
}


class Missing(Exception):
    pass


def sources(build_dir):
    """(site path, source path) of every copied file, in a fixed order."""
    pairs = [(n, os.path.join(build_dir, n)) for n in BUILT_FILES]
    pairs += [(n, os.path.join(HERE, n)) for n in PAGE_FILES]
    pairs += [("icons/" + n, os.path.join(ICONS_DIR, n)) for n in ICON_FILES]
    for _, src in pairs + [("sw.js", SW_TEMPLATE)]:
        if not os.path.isfile(src):
            hint = " (run python3 assets/generate.py web)" if src.startswith(ICONS_DIR) else ""
            raise Missing("missing input: %s%s" % (os.path.normpath(src), hint))
    return pairs


def read(path):
    with open(path, "rb") as fh:
        return fh.read()


def on_pages(asset_dir):
    """The pictures the texture page index lists: the game draws them from their pages, so
    their own files stay out of the download."""
    path = os.path.join(asset_dir, "pages.txt")
    if not os.path.isfile(path):
        return set()
    return set(pages.listed_pictures(read(path).decode("utf-8")))


def package(asset_dir):
    """booboo.data and its index: [name, start, end] of every packaged file."""
    if not os.path.isdir(asset_dir):
        raise Missing("missing asset folder: %s" % os.path.normpath(asset_dir))
    data, index = bytearray(), []
    drawn_from_pages = on_pages(asset_dir)
    for name in sorted(os.listdir(asset_dir)):
        path = os.path.join(asset_dir, name)
        if not os.path.isfile(path) or name in drawn_from_pages:
            continue
        start = len(data)
        data += read(path)
        index.append([name, start, len(data)])
    return bytes(data), index


def version_of(contents):
    digest = hashlib.sha256()
    for name in sorted(contents):
        data = contents[name]
        digest.update(b"%s\0%d\0" % (name.encode("utf-8"), len(data)))
        digest.update(data)
    return digest.hexdigest()[:12]


def unstamped(name, data):
    """data without the line an earlier run of this script gave it (a site's booboo.js as input)."""
    if name not in STAMPS:
        return data
    before, after = (part.encode("utf-8") for part in STAMPS[name].split("%s"))
    at = data.rfind(before)
    if at >= 0 and data.endswith(after) and re.fullmatch(rb"[0-9a-f]*", data[at + len(before):len(data) - len(after)]):
        return data[:at]
    return data


def stamped(contents, version):
    """The shipped files, each naming the build it belongs to."""
    out = dict(contents)
    for name in ("index.html", "page.js"):
        text = out[name].decode("utf-8")
        if TOKEN not in text:
            raise Missing("web/%s must hold %s" % (name, TOKEN))
        out[name] = text.replace(TOKEN, version).encode("utf-8")
    for name, line in STAMPS.items():
        out[name] = out[name] + (line % version).encode("utf-8")
    return out


def sha256(data):
    return hashlib.sha256(data).hexdigest()


def service_worker(version, files):
    """files: {cache key: bytes} of everything the worker keeps."""
    template = read(SW_TEMPLATE).decode("utf-8")
    for token in (TOKEN, "@FILES@"):
        if template.count(token) != 1:
            raise Missing("sw.js.in must hold %s exactly once" % token)
    listed = json.dumps({key: [len(data), sha256(data)] for key, data in files.items()}, indent=2)
    return template.replace(TOKEN, version).replace("@FILES@", listed).encode("utf-8")


def fresh_dir(site_dir):
    if os.path.isdir(site_dir) and os.listdir(site_dir):
        if not os.path.isfile(os.path.join(site_dir, "build.json")):
            raise Missing("refusing to replace %s: it is not empty and not a site made by this script" % site_dir)
        shutil.rmtree(site_dir)
    os.makedirs(os.path.join(site_dir, "icons"), exist_ok=True)


def write(site_dir, name, data):
    with open(os.path.join(site_dir, name), "wb") as fh:
        fh.write(data)


def make_site(build_dir, site_dir, asset_dir):
    pairs = sources(build_dir)
    contents = {name: unstamped(name, read(src)) for name, src in pairs}
    contents["booboo.data"], assets = package(asset_dir)
    contents["sw.js.in"] = read(SW_TEMPLATE)   # a new worker is a new version too
    version = version_of(contents)
    del contents["sw.js.in"]
    contents = stamped(contents, version)
    build = {"version": version, "files": {n: len(contents[n]) for n in MODULE_FILES},
             "sha256": {n: sha256(contents[n]) for n in MODULE_FILES},
             "assets": assets}
    build_json = (json.dumps(build, indent=2, sort_keys=True) + "\n").encode("utf-8")
    # the page's own address answers with index.html, so the worker keeps it under both names
    cached = {"./": contents["index.html"]}
    cached.update((name, contents[name]) for name, _ in pairs)
    cached.update({"booboo.data": contents["booboo.data"], "build.json": build_json})
    fresh_dir(site_dir)
    for name, data in contents.items():
        write(site_dir, name, data)
    write(site_dir, "build.json", build_json)
    write(site_dir, "sw.js", service_worker(version, cached))
    return version


def main(argv):
    if len(argv) not in (3, 4):
        print("usage: python3 web/make_site.py BUILD_DIR SITE_DIR [ASSET_DIR]", file=sys.stderr)
        return 2
    try:
        version = make_site(argv[1], argv[2], argv[3] if len(argv) == 4 else DEFAULT_ASSET_DIR)
    except (Missing, OSError) as e:
        print("make_site: %s" % e, file=sys.stderr)
        return 1
    print("site %s: version %s" % (argv[2], version))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
