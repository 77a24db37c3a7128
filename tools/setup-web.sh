#!/usr/bin/env bash
# Installs what the browser tests need: what building the page needs (tools/setup-web-build.sh),
# then the three engines the tests run in (Debian's chromium; firefox-esr; WebKitGTK's MiniBrowser
# and its WebKitWebDriver, with the GStreamer plugins its Web Audio and MP3 need), a virtual
# display and a sound server for the headful ones (xvfb, xauth, pulseaudio), npm, and the pinned
# npm test packages (tests/web/package-lock.json: playwright-core, puppeteer-core,
# selenium-webdriver).
# The desktop build needs none of it. Safe to run again: it does nothing when all is present.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/setup-web-build.sh

PACKAGES=("${WEB_BUILD_PACKAGES[@]}" chromium
    firefox-esr webkit2gtk-driver libwebkit2gtk-4.1-0 xvfb xauth pulseaudio
    gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-libav gstreamer1.0-gl)
command -v npm >/dev/null || PACKAGES+=(npm)
install_missing "${PACKAGES[@]}"

# The drivers drive the system's browsers; none of them downloads a browser of its own.
if [[ ! -d tests/web/node_modules/playwright-core ]] || [[ ! -d tests/web/node_modules/puppeteer-core ]] ||
    [[ ! -d tests/web/node_modules/selenium-webdriver ]] ||
    [[ tests/web/package-lock.json -nt tests/web/node_modules/.package-lock.json ]]; then
    (cd tests/web && npm ci --no-audit --no-fund --loglevel=error)
fi
