#!/usr/bin/env bash
# Installs the Debian/Ubuntu packages that are missing, as root or via sudo.
#   scripts/install-deps.sh run    what building and running the demo needs
#   scripts/install-deps.sh test   that plus the test and benchmark tools
#   scripts/install-deps.sh web    what serving the browser page needs
set -euo pipefail

run_packages=(build-essential cmake pkg-config liballegro5-dev liballegro-image5-dev
    libgl1-mesa-dri xvfb xdotool x11-apps imagemagick)
test_packages=("${run_packages[@]}" libgtest-dev libbenchmark-dev libx11-dev libxtst-dev glslang-tools
    clang-tidy clang-format python3-matplotlib ffmpeg)
# The page's tests run on Node with npm and drive Chromium; a machine that
# has them from elsewhere (nvm, NodeSource, a snap) keeps its own.
command -v npm >/dev/null || test_packages+=(nodejs npm)
command -v chromium >/dev/null || command -v chromium-browser >/dev/null ||
    test_packages+=(chromium)
web_packages=()
command -v node >/dev/null || web_packages+=(nodejs)

case "${1:-run}" in
    run) wanted=("${run_packages[@]}") ;;
    test) wanted=("${test_packages[@]}") ;;
    web) wanted=("${web_packages[@]}") ;;
    *) echo "usage: $0 run|test|web" >&2; exit 2 ;;
esac

missing=()
for p in "${wanted[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "installing: ${missing[*]}"
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
# Ubuntu names its Chromium package chromium-browser.
for i in "${!missing[@]}"; do
    if [ "${missing[$i]}" = chromium ] && ! apt-cache show chromium >/dev/null 2>&1; then
        missing[$i]=chromium-browser
    fi
done
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
