#!/usr/bin/env bash
# Builds the game and plays it headless through every phase in a 600 x 1000 window, writing a
# screenshot of each into docs/screens/ (splash, menus, and for every finger washing, zoom,
# stages, chooser, painting, cut, balloons), each held against its reference picture in
# tests/game/references/ as the CI test does; then a contact sheet docs/screens/overview.png.
#
#     tools/screenshots.sh            # pictures, and a failure for any that differs
#     tools/screenshots.sh --update   # the art changed on purpose: new references from these
set -euo pipefail
cd "$(dirname "$0")/.."

update=0
case "${1:-}" in
    --update) update=1 ;;
    "") ;;
    *) echo "usage: tools/screenshots.sh [--update]" >&2; exit 2 ;;
esac

bash tools/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release
ninja -C build/release -j5 booboo game_tests

out="$PWD/docs/screens"
mkdir -p "$out"
find "$out" -name '*.png' -delete
if [ "$update" -eq 1 ]; then
    rm -f tests/game/references/*.png
    export BOOBOO_UPDATE_REFERENCES=1
fi

# The menus and the four fingers play side by side, one game each.
pids=()
for part in Menus Finger1 Finger2 Finger3 Finger4; do
    BOOBOO_SCREENS_DIR="$out" build/release/game_tests --gtest_filter="ScreenshotTour.$part" \
        --gtest_brief=1 &
    pids+=($!)
done
status=0
for pid in "${pids[@]}"; do wait "$pid" || status=1; done
[ "$status" -eq 0 ] || { echo "screenshot tour failed (see above)" >&2; exit 1; }
[ "$update" -eq 0 ] || echo "references rewritten: tests/game/references/"

# The contact sheet: the menus on the first row, then a row for each finger's phases.
python3 - "$out" <<'PY'
import os, sys
sys.path.insert(0, os.path.join("assets", "src"))
import sheet
out = sys.argv[1]
phases = ["washing", "next", "stage00", "stage00-tool", "stage03", "stage03-tool", "stage06",
          "stage06-tool", "stage09-tool", "stage09", "stage12", "painted", "cut", "balloons"]
names = ["splash.png", "main-screen.png", "level-screen.png"] + [None] * (len(phases) - 3)
names += ["finger%d-%s.png" % (finger, phase) for finger in range(1, 5) for phase in phases]
sheet.build(out, os.path.join(out, "overview.png"), None, names=names, cols=len(phases), cell=190)
PY
echo "contact sheet: $out/overview.png"
ls "$out"
