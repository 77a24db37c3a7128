#!/usr/bin/env bash
# Installs the Debian packages that the build, the tests and the asset tools need: what playing
# needs (tools/setup-play.sh) and what testing adds. Safe to run again: it does nothing when
# everything is present.
set -euo pipefail
source "$(dirname "$0")/setup-play.sh"

PACKAGES=(
    "${PLAY_PACKAGES[@]}"
    libgtest-dev libgmock-dev libbenchmark-dev
    openjdk-17-jdk-headless
    clang-format clang libclang-rt-14-dev  # clang builds the fuzz targets and the second release build
    xvfb xauth xdotool
    librsvg2-bin libgdk-pixbuf2.0-bin sox libsox-fmt-mp3 lame fonts-comfortaa python3
)
# With arguments, those packages instead (tools/setup-bench.sh installs the benchmark's this way).
if (($# > 0)); then PACKAGES=("$@"); fi

install_missing "${PACKAGES[@]}"
