#!/usr/bin/env bash
# Runs the peer benchmark on a virtual display big enough for its 768x1024 window, with 24-bit
# colour (xvfb-run's default screen is too small and 8-bit). Arguments go to peer_bench.
# Usage: bench/peers/run.sh BUILD_DIR [--rounds N] [--frames N] [--warmup N] [--sizes a,b,c]
set -euo pipefail
build=${1:?usage: run.sh BUILD_DIR [peer_bench options]}
shift
exec xvfb-run -a -s "-screen 0 1024x1280x24" "$build/peer_bench" "$@"
