#!/usr/bin/env bash
# Builds the browser version into build/web/site (the page, the module, the data file, the
# service worker). Installs what is missing for building it first (tools/setup-web-build.sh), and
# nothing the tests need.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/setup-web-build.sh
# emscripten's JavaScript optimiser needs acorn, which Debian keeps in /usr/share/nodejs.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
emcmake cmake -S . -B build/web -G Ninja -DCMAKE_BUILD_TYPE=Release -DBOOBOO_WERROR=ON >/dev/null
ninja -C build/web
