#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer in build/fuzz and runs each for SECONDS
# (default 600), all at once, from the packaged files, tests/data, the inflater's streams that
# tests/fuzz/inflate_seeds.py writes and the inputs that once crashed (tests/fuzz/regressions/,
# run first). A crash stops its target and fails the run; the
# input is left in build/fuzz/findings/ to mend the reader and keep as a regression.
#   tools/fuzz.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
readers=(particles pictures fonts lists inflate)

if ! command -v clang++ >/dev/null || ! compgen -G "/usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-*.a" >/dev/null; then
    echo "fuzz: clang with libFuzzer is not installed (tools/setup.sh installs it); nothing fuzzed"
    exit 0
fi
# -O1 for speed, and assertions on: stb's own asserts are findings too.
CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_C_FLAGS_DEBUG="-g -O1" -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" \
    -DBOOBOO_FUZZ=ON -DBOOBOO_SANITIZE=ON -DBOOBOO_BENCH=OFF >/dev/null
ninja -C build/fuzz "${readers[@]/#/fuzz_}"

# Seeds of each reader, as files of a folder (libFuzzer takes folders).
seed() {
    local reader=$1
    shift
    rm -rf "build/fuzz/seeds/$reader"
    mkdir -p "build/fuzz/seeds/$reader" "build/fuzz/corpus/$reader" "tests/fuzz/regressions/$reader"
    if (($#)); then cp "$@" "build/fuzz/seeds/$reader/"; fi
}
seed particles assets/game/*.plist tests/data/particles/*.plist
seed pictures assets/game/*.png tests/data/pictures/*.png
seed fonts assets/game/*.ttf
seed lists assets/game/pages.txt assets/game/integrity.txt
seed inflate
python3 tests/fuzz/inflate_seeds.py build/fuzz/seeds/inflate
mkdir -p build/fuzz/findings

pids=()
for reader in "${readers[@]}"; do
    ASAN_OPTIONS="detect_leaks=1:abort_on_error=0" UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1" \
        "build/fuzz/fuzz_$reader" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="build/fuzz/findings/$reader-" \
        "build/fuzz/corpus/$reader" "tests/fuzz/regressions/$reader" "build/fuzz/seeds/$reader" \
        >"build/fuzz/$reader.log" 2>&1 &
    pids+=($!)
done
failed=0
for i in "${!readers[@]}"; do
    reader=${readers[$i]}
    if wait "${pids[$i]}"; then status=0; else status=$?; fi
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "build/fuzz/$reader.log")
    if ((status != 0)); then
        failed=1
        echo "fuzz: $reader FAILED after ${runs:-?} runs (exit $status); see build/fuzz/$reader.log:"
        grep -m5 -E "ERROR|runtime error|Test unit written" "build/fuzz/$reader.log" || tail -5 "build/fuzz/$reader.log"
    else
        echo "fuzz: $reader: ${runs:-?} runs in ${seconds} s, no crash"
    fi
done
exit "$failed"
