#!/usr/bin/env bash
# Installs what is missing, builds the demo and runs it from data/.
#
# With a display (DISPLAY set), the window opens as usual: click to start a
# ripple, Escape or the close box to quit.
# Without one, or with --capture DIR, it runs the demo on a private Xvfb,
# clicks in the window, records the ripple as numbered PNGs and an animated
# GIF in DIR (default: out/), sends Escape and says where the pictures are.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

capture=""
if [ "${1:-}" = "--capture" ]; then
    capture=${2:-out}
elif [ -z "${DISPLAY:-}" ]; then
    capture=out
fi

scripts/install-deps.sh run
cmake --preset default >/dev/null
cmake --build --preset default --target shaderdemo -j "$(nproc)"
demo=$root/build/shaderdemo

if [ -z "$capture" ]; then
    cd data
    exec "$demo"
fi

mkdir -p "$capture"
out=$(cd "$capture" && pwd)
exec bash "$root/scripts/capture-ripple.sh" "$demo" "$out"
