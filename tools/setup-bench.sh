#!/usr/bin/env bash
# Installs what only the peer benchmark (bench/peers) needs: SFML to compare against, and Xvfb
# for a display to run it on. The game and its tests do not depend on these.
set -euo pipefail
exec "$(dirname "$0")/setup.sh" libsfml-dev xvfb xauth
