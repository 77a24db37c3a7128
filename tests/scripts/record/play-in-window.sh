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
script=$folder/session.script

# Under the sanitizers the window checks memory errors but not leaks: SDL's D-Bus client, loaded
# and unloaded again inside SDL, leaves blocks whose stacks the leak checker cannot name (a plain
# window without --record shows the same four). The replay checks the game's own leaks headless.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
SDL_AUDIODRIVER=dummy "$booboo" --record "$script" --window 576x1024 \
    >"$out" 2>"$folder/window.err" &
game=$!
trap 'kill $game 2>/dev/null || true' EXIT

# The game's clock may run slower than ours (a loaded machine, the sanitizers), so every step
# waits for the game, not for a time of ours: for a line of its output, or for its clock.

# Waits until the test $1 holds, giving up after two minutes or when the game has ended.
await_true() {
    for _ in $(seq 1200); do
        eval "$1" && return 0
        kill -0 "$game" 2>/dev/null || { echo "the game ended before: $1" >&2; return 1; }
        sleep 0.1
    done
    echo "not within two minutes: $1" >&2
    return 1
}

# Waits for a line of the window's output matching $1.
await() { await_true "grep -q '$1' '$out'"; }

# The game's clock: the frames its recording has written (at most a second behind).
game_time() { awk '$1 == "frames" { n += $2 } END { print n / 60 }' "$script"; }

# Waits until the game's clock is $2 seconds past the first output line matching $1.
await_after() {
    await "$1"
    local at
    at=$(grep -m 1 "$1" "$out" | sed 's/^\[\([0-9.]*\)\].*/\1/')
    await_true "awk -v now=\"\$(game_time)\" 'BEGIN { exit !(now >= $at + $2) }'"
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

await_after "host: ViewScaleCheck" 1.2  # the main screen's buttons take touches 1 s later
click 262 432                           # the play button
await_after "host: ShowFullScreenAd" 1.2  # the level screen takes touches a second after its ad
click 172 337                           # the first finger
await_after "scene: PlayArea" 2
drag 285 100 450 500 20 # the shower head over the finger
drag 100 700 480 480 15
drag 470 480 120 760 10
xdotool key Escape # the back key
await_after "You pressed back button" 0.3
kill -TERM "$game"
wait "$game"
