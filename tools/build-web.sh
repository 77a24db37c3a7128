#!/usr/bin/env bash
# Builds the browser version into build/web/site (the page, the module, the data file, the
# service worker). Installs what is missing first.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/setup.sh
bash tools/setup-web.sh
# emscripten's JavaScript optimiser needs acorn, which Debian keeps in /usr/share/nodejs.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
emcmake cmake -S . -B build/web -G Ninja -DCMAKE_BUILD_TYPE=Release -DBOOBOO_WERROR=ON >/dev/null
ninja -C build/web
