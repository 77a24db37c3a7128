#!/usr/bin/env bash
# The main screen's frame, the rasterizer on the calling thread, of this build against a stored
# baseline build, side by side: ROUNDS alternating runs of each main_screen_bench, and the
# ratio of every round and of the medians.
#   bench/main_screen_ratio.sh BASELINE_BUILD [BUILD, default build/release] [ROUNDS, default 5]
# A baseline build: check out the old commit in a worktree, copy bench/main_screen_bench.cpp into
# it and build that one target (link it with the game library if the old tree does not).
set -euo pipefail
cd "$(dirname "$0")/.."
base=$1
build=${2:-build/release}
rounds=${3:-5}
frame() {
    LP_NUM_THREADS=0 "$1/main_screen_bench" --benchmark_min_time=1 2>&1 |
        grep -o 'main_thread_cpu_ms=[0-9.]*' | cut -d= -f2
}
olds=() news=()
for ((round = 1; round <= rounds; round++)); do
    old=$(frame "$base")
    new=$(frame "$build")
    olds+=("$old")
    news+=("$new")
    echo "round $round: baseline $old ms, this build $new ms, ratio $(awk -v a="$new" -v b="$old" 'BEGIN { printf "%.3f", a / b }')"
done
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
mo=$(median "${olds[@]}")
mn=$(median "${news[@]}")
echo "medians: baseline $mo ms, this build $mn ms, ratio $(awk -v a="$mn" -v b="$mo" 'BEGIN { printf "%.3f", a / b }')"
