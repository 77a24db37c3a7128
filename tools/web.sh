#!/usr/bin/env bash
# Builds the browser version and serves it on 127.0.0.1 (default port 8080: tools/web.sh 9000
# for another), printing the address. Ctrl-C stops the server.
set -euo pipefail
cd "$(dirname "$0")/.."

port="${1:-8080}"
bash tools/build-web.sh
exec python3 tools/serve-web.py build/web/site "$port"
