#!/usr/bin/env bash
# Builds the frame benchmark (preset "bench": optimised, no tests) and runs
# it; it starts its own Xvfb. Arguments go to Google Benchmark. Not part of
# the tests. scripts/measure-cpu.sh measures the running program's CPU and
# memory, and node scripts/bench-page.mjs the browser page's pace.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh test
cmake --preset bench >/dev/null
cmake --build --preset bench -j "$(nproc)"
build-bench/bench/frame_bench "$@"
