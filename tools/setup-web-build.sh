#!/usr/bin/env bash
# Installs what building and serving the browser version needs, nothing for its tests
# (tools/setup-web.sh adds those): Debian's emscripten (its clang, binaryen and Node.js come with
# it), acorn for emscripten's JavaScript optimiser, CMake and Ninja, the stb headers the module
# compiles in, and python3 for putting the site together and serving it. The web build compiles
# nothing for the host, so no host compiler or game library is needed.
# Safe to run again: it does nothing when everything is present.
set -euo pipefail
source "$(dirname "$0")/setup-play.sh"

WEB_BUILD_PACKAGES=(emscripten nodejs node-acorn cmake ninja-build libstb-dev python3)

if [[ "${BASH_SOURCE[0]}" == "$0" ]]; then
    install_missing "${WEB_BUILD_PACKAGES[@]}"
fi
