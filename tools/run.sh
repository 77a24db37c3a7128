#!/usr/bin/env bash
# Installs what is missing, builds the game and opens it in a window. Extra arguments go to
# the game (for example --window 1024x768).
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release
ninja -C build/release booboo
exec build/release/booboo "$@"
