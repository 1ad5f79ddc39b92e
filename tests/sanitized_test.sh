#!/usr/bin/env bash
# sanitized.sh runs a command once more only when LeakSanitizer's own check
# failed; a leak found, a failing test and a pass stand as they are.
set -uo pipefail
wrapper="$(dirname "$0")/sanitized.sh"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
failures=0

# A fake test: each run appends to a count file and plays the next line of
# its script ("status|text", "\n" for a new line), so that a case sets what
# the first and the second run do.
cat > "$dir/fake.sh" <<'FAKE'
#!/usr/bin/env bash
count=$(($(wc -l < "$1") + 1))
echo run >> "$1"
line=$(sed -n "${count}p" "$2")
printf '%b\n' "${line#*|}" >&2
exit "${line%%|*}"
FAKE

check() { # name, expected status, expected runs, then the runs' lines
    local name=$1 want_status=$2 want_runs=$3
    shift 3
    : > "$dir/count"
    printf '%s\n' "$@" > "$dir/script"
    bash "$wrapper" bash "$dir/fake.sh" "$dir/count" "$dir/script" > "$dir/out" 2>&1
    local status=$? runs
    runs=$(wc -l < "$dir/count")
    if ((status != want_status || runs != want_runs)); then
        echo "FAIL $name: status $status after $runs runs, want $want_status after $want_runs"
        sed 's/^/  | /' "$dir/out"
        failures=$((failures + 1))
    else
        echo "ok   $name"
    fi
}

crash="Tracer caught signal 11: addr=0x9c8\\n==1==LeakSanitizer has encountered a fatal error."
leak="==1==ERROR: LeakSanitizer: detected memory leaks\\n==1==LeakSanitizer has encountered a fatal error."

check "a pass runs once" 0 1 "0|[  PASSED  ] 1 test."
check "a failing test runs once" 1 1 "1|[  FAILED  ] 1 test" "0|[  PASSED  ] 1 test."
check "a leak found runs once" 23 1 "23|$leak" "0|[  PASSED  ] 1 test."
check "a crashed leak check runs again and passes" 0 2 "1|$crash" "0|[  PASSED  ] 1 test."
check "a second crash stands" 1 2 "1|$crash" "1|$crash"
check "a leak on the second run stands" 23 2 "1|$crash" "23|$leak"

# The rerun says why.
: > "$dir/count"
printf '%s\n' "1|$crash" "0|ok" > "$dir/script"
bash "$wrapper" bash "$dir/fake.sh" "$dir/count" "$dir/script" > "$dir/out" 2>&1
if ! grep -q "leak check itself failed" "$dir/out"; then
    echo "FAIL the rerun does not say why"
    failures=$((failures + 1))
fi
exit $((failures > 0))
