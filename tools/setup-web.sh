#!/usr/bin/env bash
# Installs what the browser build and its tests need, beyond tools/setup.sh: Debian's emscripten,
# the three engines the tests run in (chromium; firefox-esr; WebKitGTK's MiniBrowser and its
# WebKitWebDriver, with the GStreamer plugins its Web Audio and MP3 need), a virtual display and
# a sound server for the headful ones (xvfb, xauth, pulseaudio), Node.js, and the pinned npm test
# packages (tests/web/package-lock.json: playwright-core, puppeteer-core, selenium-webdriver).
# The desktop build needs none of it. Safe to run again: it does nothing when all is present.
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(emscripten chromium python3
    firefox-esr webkit2gtk-driver libwebkit2gtk-4.1-0 xvfb xauth pulseaudio
    gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-libav gstreamer1.0-gl)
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

# The drivers drive the system's browsers; none of them downloads a browser of its own.
if [[ ! -d tests/web/node_modules/playwright-core ]] || [[ ! -d tests/web/node_modules/puppeteer-core ]] ||
    [[ ! -d tests/web/node_modules/selenium-webdriver ]] ||
    [[ tests/web/package-lock.json -nt tests/web/node_modules/.package-lock.json ]]; then
    (cd tests/web && npm ci --no-audit --no-fund --loglevel=error)
fi
