#!/usr/bin/env bash
# Installs the Debian/Ubuntu packages that are missing, as root or via sudo.
#   scripts/install-deps.sh run    what building and running the demo needs
#   scripts/install-deps.sh test   that plus the test and benchmark tools
set -euo pipefail

run_packages=(build-essential cmake pkg-config liballegro5-dev liballegro-image5-dev
    libgl1-mesa-dri xvfb xauth xdotool x11-apps imagemagick)
test_packages=("${run_packages[@]}" libgtest-dev libbenchmark-dev libx11-dev glslang-tools
    clang-tidy clang-format)

case "${1:-run}" in
    run) wanted=("${run_packages[@]}") ;;
    test) wanted=("${test_packages[@]}") ;;
    *) echo "usage: $0 run|test" >&2; exit 2 ;;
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
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
