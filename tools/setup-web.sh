#!/usr/bin/env bash
# Installs what the browser tests need: what building the page needs (tools/setup-web-build.sh),
# then Debian's chromium, npm and the pinned npm test packages (tests/web/package-lock.json).
# The desktop build needs none of it. Safe to run again: it does nothing when all is present.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/setup-web-build.sh

PACKAGES=("${WEB_BUILD_PACKAGES[@]}" chromium)
command -v npm >/dev/null || PACKAGES+=(npm)
install_missing "${PACKAGES[@]}"

# playwright-core drives the system's chromium; it downloads no browser of its own.
if [[ ! -d tests/web/node_modules/playwright-core ]] ||
    [[ tests/web/package-lock.json -nt tests/web/node_modules/.package-lock.json ]]; then
    (cd tests/web && npm ci --no-audit --no-fund --loglevel=error)
fi
