#!/usr/bin/env bash
# Soak and storm for the running demo, on a private Xvfb.
#
# Soak: a click every half second and constant pointer motion for SECONDS
# (default 300; CI uses 30). Resident memory after the first minute (or the
# first third of a shorter run) may grow by less than 1 MiB, the number of
# open file descriptors not at all, and Escape at the end must still give the
# five lines of a normal run.
# Storm: pointer motion as fast as xdotool sends it for 10 s; Escape sent
# right after must end the program within half a second.
#
# Usage: scripts/soak.sh [SECONDS] [DEMO]   (DEMO defaults to build/shaderdemo)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
seconds=${1:-300}
demo=${2:-$root/build/shaderdemo}
demo=$(cd "$(dirname "$demo")" && pwd)/$(basename "$demo")  # the runs happen elsewhere
[ -x "$demo" ] || { echo "no demo at $demo (build it first)"; exit 1; }

if [ -z "${SOAK_INNER:-}" ]; then
    exec env SOAK_INNER=1 xvfb-run -a -s "-screen 0 1024x768x24" bash "$0" "$seconds" "$demo"
fi

work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
cp "$root"/data/* "$work"/
expected="$root/tests/fixtures/normal-run.txt"  # the five lines of a normal run
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
now() { date +%s.%N; }
rss() { awk '/VmRSS/ {print $2}' "/proc/$1/status"; }
fds() { ls "/proc/$1/fd" | wc -l; }

start() {
    (cd "$work" && exec "$demo" >"$work/out.txt") &
    pid=$!
    window=$(timeout 20 xdotool search --sync --onlyvisible --pid "$pid" | head -n 1)
    sleep 1
}

finish() {  # finish LABEL: Escape, then the exit status and the five lines
    xdotool key --window "$window" Escape 2>/dev/null || true
    local status=0
    wait "$pid" || status=$?
    [ "$status" = 0 ] || fail "$1: exit status $status"
    cmp -s "$work/out.txt" "$expected" || fail "$1: console was: $(cat -A "$work/out.txt")"
}

# --- soak -------------------------------------------------------------------
start
baseline_at=$(awk -v s="$seconds" 'BEGIN { print (s >= 180 ? 60 : s / 3) }')
( while :; do
      for x in 100 200 300 400 500 600 700 600 500 400 300 200; do
          xdotool mousemove --window "$window" "$x" $((x / 2 + 100)) 2>/dev/null
      done
  done ) &
mover=$!
t0=$(now)
baseline_rss="" baseline_fds="" peak=0
while :; do
    elapsed=$(awk -v a="$(now)" -v b="$t0" 'BEGIN { print a - b }')
    awk -v e="$elapsed" -v s="$seconds" 'BEGIN { exit !(e < s) }' || break
    xdotool click 1
    sleep 0.5
    if [ -z "$baseline_rss" ] && awk -v e="$elapsed" -v b="$baseline_at" 'BEGIN { exit !(e >= b) }'; then
        baseline_rss=$(rss "$pid") baseline_fds=$(fds "$pid")
    fi
    if [ -n "$baseline_rss" ]; then
        r=$(rss "$pid")
        [ "$r" -gt "$peak" ] && peak=$r
    fi
done
kill "$mover"; wait "$mover" 2>/dev/null || true
end_rss=$(rss "$pid") end_fds=$(fds "$pid")
growth=$((peak - baseline_rss))
echo "soak ${seconds}s: RSS ${baseline_rss} KiB at ${baseline_at}s, peak after ${peak} KiB (growth ${growth} KiB); fds ${baseline_fds} -> ${end_fds}"
[ "$growth" -lt 1024 ] || fail "resident memory grew by ${growth} KiB"
[ "$end_fds" = "$baseline_fds" ] || fail "open file descriptors went from $baseline_fds to $end_fds"
finish soak

# --- storm ------------------------------------------------------------------
start
moves=""
for i in $(seq 0 199); do moves+="mousemove --window $window $((i * 4)) $((i * 3)) "; done
t0=$(now) sent=0
while awk -v a="$(now)" -v b="$t0" 'BEGIN { exit !(a - b < 10) }'; do
    # shellcheck disable=SC2086
    xdotool $moves 2>/dev/null
    sent=$((sent + 200))
done
t_escape=$(now)
xdotool key --window "$window" Escape 2>/dev/null
while kill -0 "$pid" 2>/dev/null && [ -e "/proc/$pid/stat" ] && ! grep -q '^State:.*Z' "/proc/$pid/status" 2>/dev/null; do
    sleep 0.01
done
t_exit=$(now)
took=$(awk -v a="$t_exit" -v b="$t_escape" 'BEGIN { printf "%.3f", a - b }')
echo "storm: $sent pointer moves in 10 s; Escape ended the program after ${took} s"
awk -v t="$took" 'BEGIN { exit !(t < 0.5) }' || fail "Escape took ${took} s after the storm"
finish storm

if [ "$failures" = 0 ]; then
    echo "soak and storm: all checks held"
else
    echo "soak and storm: $failures failed"
    exit 1
fi
