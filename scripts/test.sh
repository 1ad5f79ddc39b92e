#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the plain build and a
# short soak, the browser page's tests, then the same native suite built with
# AddressSanitizer and UndefinedBehaviorSanitizer.
# Each display test starts its own Xvfb, so no display is needed.
#   scripts/test.sh            both builds
#   SANITIZE=0 scripts/test.sh the plain build only
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh test

jobs=$(nproc)
build() {  # build DIR [cmake options...]
    local dir=$1
    shift
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
    cmake --build "$dir" -j "$jobs"
}

build build
(cd build && ctest --output-on-failure -j "$jobs")
# Memory and descriptors over a short soak, and responsiveness after a storm
# of pointer motion (SOAK_SECONDS=300 for the long run by hand).
scripts/soak.sh "${SOAK_SECONDS:-30}" build/shaderdemo

# The browser page in Debian's Chromium (headless, WebGL through SwiftShader):
# test tools from the lockfile, no browser download.
PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error
npm test

if [ "${SANITIZE:-1}" != 0 ]; then
    build build-sanitize -DSHADERDEMO_SANITIZE=ON
    (cd build-sanitize && ctest --output-on-failure -j "$jobs")
fi
