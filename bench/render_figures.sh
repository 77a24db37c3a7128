#!/usr/bin/env bash
# Prints, side by side in one run, what every phase of a visit costs the renderer (draw calls,
# textures bound, pixels shaded per screen, texture bytes held) with the texture pages and with
# the loose pictures (the same folder without the page index), and the memory: the peak resident
# set of the tour and of a child's visit of finger 1, a bare GL context's, and the game's own
# (the difference).
#   bench/render_figures.sh [build folder, default build/release]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
loose=$(mktemp -d)
trap 'rm -rf "$loose"' EXIT
for f in assets/game/*; do
    case $(basename "$f") in pages.txt | integrity.txt | page-*) ;; *) ln -s "$PWD/$f" "$loose/" ;; esac
done

bare=$("$build/gl_context_rss")
quiet=$("$build/gl_context_rss" --no-readback)
for kind in pages loose; do
    echo "== $kind"
    extra=()
    [ "$kind" = loose ] && extra=(BOOBOO_RENDER_ASSETS="$loose")
    out=$(env BOOBOO_RENDER_FIGURES=1 "${extra[@]}" "$build/game_tests" \
        --gtest_filter='RenderBudget.*' --gtest_brief=1 | grep -E 'draw calls|peak')
    # The most of the four fingers for each phase, in the order of a visit.
    grep 'draw calls' <<<"$out" | awk '
        !($1 in seen) { seen[$1] = 1; order[n++] = $1 }
        { if ($4 > d[$1]) d[$1] = $4; if ($6 > t[$1]) t[$1] = $6; if ($8 > p[$1]) p[$1] = $8
          if ($13 > b[$1]) b[$1] = $13 }
        END { printf "%-14s %5s %8s %8s %10s\n", "phase", "draws", "textures", "screens", "tex MB"
              for (i = 0; i < n; i++) printf "%-14s %5d %8d %8.2f %10.1f\n", order[i], d[order[i]], t[order[i]], p[order[i]], b[order[i]] }' 
    peak=$(grep peak <<<"$out" | awk '{print $(NF-1)}' | sort -n | tail -1)
    echo "peak resident set of the tour (a screenshot at every phase): $((peak / 1024)) MB," \
        "bare GL context with a read-back: $((bare / 1024)) MB, the game's own: $(((peak - bare) / 1024)) MB"
    # A child's visit of finger 1 (tests/scripts/visit), every frame drawn as in a window, and
    # no screenshot.
    assets=()
    [ "$kind" = loose ] && assets=(--assets "$loose")
    visit=$(/usr/bin/time -f %M "$build/booboo" --headless --draw-frames "${assets[@]}" \
        --script tests/scripts/visit/finger1.script 2>&1 >/dev/null | tail -1)
    echo "peak resident set of a visit: $((visit / 1024)) MB, bare GL context: $((quiet / 1024)) MB," \
        "the game's own: $(((visit - quiet) / 1024)) MB"
done
