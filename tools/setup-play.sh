#!/usr/bin/env bash
# Installs the Debian packages that building and playing the game need, nothing for the tests
# (tools/setup.sh adds those). Safe to run again: it does nothing when everything is present.
# Sourced, it only defines PLAY_PACKAGES and install_missing for tools/setup.sh.
set -euo pipefail

PLAY_PACKAGES=(
    cmake ninja-build g++ pkg-config
    libsdl2-dev libsdl2-mixer-dev libegl-dev libgles-dev libgl1-mesa-dri libegl-mesa0
    libstb-dev zlib1g-dev
)

# apt-get installs whichever of the named packages are not installed yet.
install_missing() {
    local missing=() p
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    if ((${#missing[@]} == 0)); then
        return 0
    fi
    local sudo=""
    if [[ $(id -u) -ne 0 ]]; then sudo="sudo"; fi
    echo "setup: installing ${missing[*]}"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
}

if [[ "${BASH_SOURCE[0]}" == "$0" ]]; then
    install_missing "${PLAY_PACKAGES[@]}"
fi
