#!/usr/bin/env bash
# Installs the Debian packages that the build, the tests and the asset tools need.
# Safe to run again: it does nothing when everything is present.
set -euo pipefail

PACKAGES=(
    cmake ninja-build g++ pkg-config
    libsdl2-dev libsdl2-mixer-dev libegl-dev libgles-dev libgl1-mesa-dri libegl-mesa0
    libstb-dev zlib1g-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    openjdk-17-jdk-headless
    clang-format clang libclang-rt-14-dev
    xvfb xauth
    librsvg2-bin sox libsox-fmt-mp3 lame fonts-comfortaa python3
)

missing=()
for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]} == 0)); then
    exit 0
fi
SUDO=""
if [[ $(id -u) -ne 0 ]]; then SUDO="sudo"; fi
echo "setup: installing ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
