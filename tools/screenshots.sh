#!/usr/bin/env bash
# Builds the game and plays it headless through every phase in a 600 x 1000 window, writing a
# screenshot of each into docs/screens/ (splash, menus, and for every finger washing, zoom,
# stages, chooser, painting, cut, balloons), each held against its reference picture in
# tests/game/references/ as the CI test does; then a contact sheet docs/screens/overview.png
# when ImageMagick is at hand.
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
# The contact sheet stays when there is no ImageMagick to make a new one.
find "$out" -name '*.png' ! -name overview.png -delete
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

if command -v montage >/dev/null; then
    shots=("$out"/splash.png "$out"/main-screen.png "$out"/level-screen.png null: null: null: null:
        null: null: null: null: null: null: null:)
    for finger in 1 2 3 4; do
        for shot in washing next stage00 stage00-tool stage03 stage03-tool stage06 stage06-tool \
            stage09-tool stage09 stage12 painted cut balloons; do
            shots+=("$out/finger$finger-$shot.png")
        done
    done
    montage -label '%t' -pointsize 12 "${shots[@]}" -tile 14x -geometry 150x250+4+4 \
        -background '#dddddd' "$out/overview.png"
    echo "contact sheet: $out/overview.png"
else
    echo "montage (ImageMagick) not found: $out/overview.png left as it was" >&2
fi
ls "$out"
