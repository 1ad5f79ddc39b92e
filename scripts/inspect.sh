#!/usr/bin/env bash
# The program's own values at a pixel, as JSON (scripts/inspect.mjs says how):
#   scripts/inspect.sh [DIR] X Y [--tick N] [--pointer X,Y] [--names a,b,…]
# Builds the program's inspector first (build/testkit/shaderdemo_inspect).
# DIR is taken from the folder the command runs in.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
(cd "$root" && cmake --preset default >/dev/null && cmake --build --preset default --target shaderdemo_inspect -j "$(nproc)" >/dev/null)
exec node "$root/scripts/inspect.mjs" "$@"
