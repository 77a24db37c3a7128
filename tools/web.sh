#!/usr/bin/env bash
# Builds the browser version and serves it on 127.0.0.1 (default port 8080: tools/web.sh 9000
# for another), printing the address. Ctrl-C stops the server.
set -euo pipefail
cd "$(dirname "$0")/.."

port="${1:-8080}"
bash tools/build-web.sh
# the same server the browser tests and the benchmark use, with its one table of types
exec node tests/web/server.mjs build/web/site "$port"
