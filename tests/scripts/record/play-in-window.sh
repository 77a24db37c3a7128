#!/usr/bin/env bash
# Plays the game in a window with real mouse and key input while it records the session:
# the play button, a finger on the level screen, drags in the treatment, the back key, then
# the window is told to close (SIGTERM, which the window takes as its close button). Run it
# inside an X server of its own: xvfb-run -a -s "-screen 0 640x1100x24" play-in-window.sh
# BOOBOO FOLDER. Leaves FOLDER/session.script and the window's FOLDER/window.out and .err.
set -euo pipefail
booboo=$1
folder=$2
out=$folder/window.out

# Under the sanitizers the window checks memory errors but not leaks: SDL's D-Bus client, loaded
# and unloaded again inside SDL, leaves blocks whose stacks the leak checker cannot name (a plain
# window without --record shows the same four). The replay checks the game's own leaks headless.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
SDL_AUDIODRIVER=dummy "$booboo" --record "$folder/session.script" --window 576x1024 \
    >"$out" 2>"$folder/window.err" &
game=$!
trap 'kill $game 2>/dev/null || true' EXIT

# Waits until the window has printed a line matching $1 (its clock may run slower than ours).
await() {
    for _ in $(seq 600); do
        grep -q "$1" "$out" && return 0
        kill -0 "$game" 2>/dev/null || { echo "the game ended before '$1'" >&2; return 1; }
        sleep 0.1
    done
    echo "no '$1' from the game within a minute" >&2
    return 1
}

# Moves the pressed mouse along a straight line in N steps.
drag() {
    local x1=$1 y1=$2 x2=$3 y2=$4 steps=$5
    xdotool mousemove --window "$window" "$x1" "$y1" mousedown 1
    for i in $(seq "$steps"); do
        xdotool mousemove --window "$window" $((x1 + (x2 - x1) * i / steps)) \
            $((y1 + (y2 - y1) * i / steps))
        sleep 0.03
    done
    xdotool mouseup 1
}

# A press held for a few frames, as a finger's tap is.
click() {
    xdotool mousemove --window "$window" "$1" "$2" mousedown 1
    sleep 0.1
    xdotool mouseup 1
}

window=$(xdotool search --sync --onlyvisible --name "Boo-Boo Clinic" | head -n 1)
xdotool windowfocus "$window" || true

await "host: ViewScaleCheck"  # the main screen; its buttons are in 0.7 s later
sleep 1.5
click 262 633  # the play button
await "scene: LevelScreen"
await "host: ShowFullScreenAd"  # the level screen takes touches a second after it shows
sleep 2
click 172 337  # the first finger
await "scene: PlayArea"
sleep 2
drag 285 100 450 500 20  # the shower head over the finger
drag 100 700 480 480 15
drag 470 480 120 760 10
sleep 0.5
xdotool key Escape  # the back key
sleep 1.5
kill -TERM "$game"
wait "$game"
