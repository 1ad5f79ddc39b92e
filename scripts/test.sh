#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the plain build (its
# CTest run includes the soak and the lint of C++ and JavaScript), the browser
# page's tests, then the same native
# suite built with AddressSanitizer and UndefinedBehaviorSanitizer. Builds use
# the presets of CMakePresets.json. Each display test starts its own Xvfb, so
# no display is needed.
#   scripts/test.sh            both builds
#   SANITIZE=0 scripts/test.sh the plain build only
#   SOAK_SECONDS=300 ...       the long soak
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh test

jobs=$(nproc)
build() {  # build PRESET
    cmake --preset "$1" >/dev/null
    cmake --build --preset "$1" -j "$jobs"
}

# The page's tools from the lockfile (no browser download): its tests, and
# the linter and formatter that lint.javascript runs.
PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error

build default
ctest --preset default -j "$jobs"

# The browser page in Debian's Chromium (headless, WebGL through SwiftShader).
npm test

if [ "${SANITIZE:-1}" != 0 ]; then
    build sanitize
    ctest --preset sanitize -j "$jobs"
fi
