#!/usr/bin/env bash
# Builds and runs the frame benchmark (it starts its own Xvfb), then the CPU
# and memory measurement of the running program. Not part of the tests.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh test
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DSHADERDEMO_BENCH=ON >/dev/null
cmake --build build-bench -j "$(nproc)"
build-bench/bench/frame_bench "$@"
