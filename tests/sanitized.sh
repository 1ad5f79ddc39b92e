#!/usr/bin/env bash
# Runs one test command of the sanitizer build (CTest's emulator there).
#
# LeakSanitizer checks for leaks at exit from a tracer that stops every
# thread of the process. On a busy machine that tracer can itself crash
# ("Tracer caught signal 11", then "LeakSanitizer has encountered a fatal
# error"): the test has run and the leak check has not, so the process
# fails without any leak found. Only then is the command run once more,
# saying so; a leak reported, or any other failure, stands as it is.
set -uo pipefail

checker_failed="LeakSanitizer has encountered a fatal error"
leak_found="ERROR: LeakSanitizer: detected memory leaks"

for arg in "$@"; do
    # Test discovery reads the list from stdout: leave it untouched.
    if [[ "$arg" == --gtest_list_tests ]]; then
        exec "$@"
    fi
done

log=$(mktemp)
trap 'rm -f "$log"' EXIT
"$@" 2>&1 | tee "$log"
status=${PIPESTATUS[0]}
if ((status != 0)) && grep -qF "$checker_failed" "$log" && ! grep -qF "$leak_found" "$log"; then
    echo "sanitized.sh: the leak check itself failed, not the test; running it once more"
    "$@"
    status=$?
fi
exit "$status"
