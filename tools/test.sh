#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test three times: as a release build
# by GCC, as one by clang, and under AddressSanitizer + UndefinedBehaviorSanitizer (any report
# fails the run), then damaged packaged files and fuzzed readers; then the browser build's tests in Chromium, Firefox and WebKit.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/setup.sh
jobs=$(nproc)

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DBOOBOO_WERROR=ON
ninja -C build/release
ctest --test-dir build/release --output-on-failure --timeout 300 -j "$jobs"

# The same sources and tests built by Debian's clang, warnings as errors: the fuzz targets and the
# phone build use clang, which rejects code that GCC lets through.
cmake -S . -B build/clang -G Ninja -DCMAKE_BUILD_TYPE=Release -DBOOBOO_WERROR=ON \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
ninja -C build/clang
ctest --test-dir build/clang --output-on-failure --timeout 300 -j "$jobs"

cmake -S . -B build/sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBOOBOO_SANITIZE=ON -DBOOBOO_WERROR=ON
ninja -C build/sanitize
# The leak checker stops every thread at exit; keep the software rasterizer on the calling
# thread so it has none of its own to trip over.
export LP_NUM_THREADS=0
# The leak checker can misread a thread-local block at exit and crash its own tracer; not
# reading those blocks (intercept_tls_get_addr=0) avoids it without hiding leaks of the game.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:handle_segv=0:intercept_tls_get_addr=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$PWD/tools/lsan.supp:print_suppressions=0"
ctest --test-dir build/sanitize --output-on-failure --timeout 600 -j "$jobs"
# Each packaged file damaged in turn (removed, cut, garbage, another format) under the
# sanitizers, with a tour of the game that reads them all.
python3 tests/abuse/damage_assets.py --binary build/sanitize/booboo --jobs "$jobs"
# The readers of file bytes under libFuzzer for a bounded time (tools/fuzz.sh alone runs longer).
bash tools/fuzz.sh 45

# The browser version in Debian's Chromium, Firefox ESR and WebKitGTK: every script against the
# native runner, live play, the offline start and the bad-input pages.
bash tools/setup-web.sh
bash tools/build-web.sh
node tests/web/run.mjs --site build/web/site --native build/release/booboo --engines chromium,firefox,webkit
