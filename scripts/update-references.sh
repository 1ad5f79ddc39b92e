#!/usr/bin/env bash
# Rewrites the reference pictures under tests/reference/ from the current
# data files. Look at them (and at the diff) before committing.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset default >/dev/null
cmake --build --preset default --target reference_tests -j "$(nproc)"
SHADERDEMO_UPDATE_REFERENCES=1 build/tests/reference_tests --gtest_filter='States/Reference.*'
rm -f tests/reference/*.actual.png
ls -l tests/reference
