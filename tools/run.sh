#!/usr/bin/env bash
# Installs what playing needs, builds the game alone (no tests, in build/play) with every core
# and opens it in a window. Extra arguments go to the game (for example --seed 7).
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/setup-play.sh
cmake -S . -B build/play -G Ninja -DCMAKE_BUILD_TYPE=Release -DBOOBOO_TESTS=OFF
ninja -C build/play -j "$(nproc)" booboo
exec build/play/booboo "$@"
