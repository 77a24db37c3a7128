#!/usr/bin/env bash
# Installs what the browser build and its tests need, beyond tools/setup.sh: Debian's emscripten
# and chromium, Node.js, and the pinned npm test packages (tests/web/package-lock.json).
# The desktop build needs none of it. Safe to run again: it does nothing when all is present.
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(emscripten chromium python3)
command -v npm >/dev/null || PACKAGES+=(nodejs npm)

missing=()
for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]} > 0)); then
    SUDO=""
    if [[ $(id -u) -ne 0 ]]; then SUDO="sudo"; fi
    echo "setup-web: installing ${missing[*]}"
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi

# playwright-core drives the system's chromium; it downloads no browser of its own.
if [[ ! -d tests/web/node_modules/playwright-core ]] ||
    [[ tests/web/package-lock.json -nt tests/web/node_modules/.package-lock.json ]]; then
    (cd tests/web && npm ci --no-audit --no-fund --loglevel=error)
fi
