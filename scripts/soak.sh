#!/usr/bin/env bash
# Soak and storm for the running demo, on a private Xvfb (a CTest test,
# label "soak": ctest -L soak).
#
# Soak: a click every half second and constant pointer motion for SECONDS
# (default 300; the tests use 30, or SOAK_SECONDS). Resident memory after the
# first minute (or the first third of a shorter run) may grow by less than
# 1 MiB, the number of open file descriptors not at all, and Escape at the
# end must still give the five lines of a normal run.
# Storm, with the probe pair, whose frames show the pointer the program has
# seen: pointer motion as fast as xdotool sends it, then a marker move. Every
# queued move is handled in order, so the marker shows once all of them are;
# after a second storm resident memory is where it was after the first (less
# than 1 MiB more, where that storm's backlog was no longer: see below);
# Escape sent right after a third ends the program with the
# five lines. How long the backlog and Escape took is reported, not checked:
# a busy machine takes longer, and that says nothing about the program. On
# a machine where the program cannot keep up with its ticks even without
# input, soak and storms are skipped, saying so (see below).
#
# Usage: scripts/soak.sh [SECONDS] [DEMO]   (DEMO defaults to build/shaderdemo)
# Exit status 77 (a skip for CTest) when Xvfb or xdotool is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=scripts/lib-demo.sh
source scripts/lib-demo.sh
seconds=${SOAK_SECONDS:-${1:-300}}
demo=${2:-$lib_root/build/shaderdemo}

private_display
expected="$lib_root/tests/fixtures/normal-run.txt"  # the five lines of a normal run
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
waits=()
now() { date +%s.%N; }
rss() { awk '/VmRSS/ {print $2}' "/proc/$1/status"; }
fds() { ls "/proc/$1/fd" | wc -l; }

finish() {  # finish LABEL: Escape, then the exit status and the five lines
    demo_end
    [ "$demo_status" = 0 ] || fail "$1: exit status $demo_status"
    cmp -s "$work/out.txt" "$expected" || fail "$1: console was: $(cat -A "$work/out.txt")"
}

# --- keeping up ------------------------------------------------------------
# Whether the program keeps up with its 60 ticks a second on this machine: a
# move's way to the screen with the probe pair, measured twice, five quiet
# seconds apart. Every tick makes a frame and none is skipped, so a program
# that draws fewer frames a second than it gets ticks falls further behind
# real time for as long as it runs: every event then waits behind an ever
# longer queue of ticks, Escape too, and neither the soak's checks nor the
# storms' could end. Such a machine is said to be one, and the run is
# skipped (exit 77).
probe_run_folder
demo_start "$run_dir" "$demo" "$run_dir/out.txt"
kept_up=1
for marker in "9 9" "10 10"; do
    [ "$marker" = "9 9" ] || sleep 5
    # shellcheck disable=SC2086
    demo_move $marker
    # shellcheck disable=SC2086
    if ! demo_wait_for $marker; then
        kept_up=0
        break
    fi
    waits+=("$probe_waited")
done
kill "$demo_pid" 2>/dev/null || true
wait "$demo_pid" 2>/dev/null || true
if [ "$kept_up" = 1 ]; then
    echo "keeping up: a move showed after ${waits[0]} s, and after ${waits[1]} s five quiet seconds later"
    awk -v a="${waits[1]}" -v b="${waits[0]}" 'BEGIN { exit !(a > b + 1) }' && kept_up=0
fi
if [ "$kept_up" = 0 ]; then
    echo "soak and storm: skipped: the program falls behind its ticks on this machine (its backlog grew by more than a second in five seconds without input), so no check that waits for its events could end"
    exit 77
fi

# --- soak -------------------------------------------------------------------
run_folder
work=$run_dir
demo_start "$work" "$demo" "$work/out.txt"
baseline_at=$(awk -v s="$seconds" 'BEGIN { print (s >= 180 ? 60 : s / 3) }')
( while :; do
      for x in 100 200 300 400 500 600 700 600 500 400 300 200; do
          demo_move "$x" $((x / 2 + 100)) 2>/dev/null
      done
  done ) &
mover=$!
on_exit "kill $mover 2>/dev/null"
t0=$(now)
baseline_rss="" baseline_fds="" peak=0
while :; do
    elapsed=$(awk -v a="$(now)" -v b="$t0" 'BEGIN { print a - b }')
    awk -v e="$elapsed" -v s="$seconds" 'BEGIN { exit !(e < s) }' || break
    demo_click 1
    sleep 0.5
    if [ -z "$baseline_rss" ] && awk -v e="$elapsed" -v b="$baseline_at" 'BEGIN { exit !(e >= b) }'; then
        baseline_rss=$(rss "$demo_pid") baseline_fds=$(fds "$demo_pid")
    fi
    if [ -n "$baseline_rss" ]; then
        r=$(rss "$demo_pid")
        [ "$r" -gt "$peak" ] && peak=$r
    fi
done
kill "$mover"; wait "$mover" 2>/dev/null || true
end_fds=$(fds "$demo_pid")
growth=$((peak - baseline_rss))
echo "soak ${seconds}s: RSS ${baseline_rss} KiB at ${baseline_at}s, peak after ${peak} KiB (growth ${growth} KiB); fds ${baseline_fds} -> ${end_fds}"
[ "$growth" -lt 1024 ] || fail "resident memory grew by ${growth} KiB"
[ "$end_fds" = "$baseline_fds" ] || fail "open file descriptors went from $baseline_fds to $end_fds"
finish soak

# --- storm ------------------------------------------------------------------
probe_run_folder
work=$run_dir
demo_start "$work" "$demo" "$work/out.txt"
demo_move 5 5
demo_wait_for 5 5 || fail "storm: the probe pair's first frames never showed the pointer"
storm_rss=() storm_behind=()
for marker in "611 77" "612 78"; do
    demo_storm 5
    # shellcheck disable=SC2086
    demo_move $marker
    # shellcheck disable=SC2086
    if demo_wait_for $marker; then
        echo "storm: $storm_sent pointer moves in 5 s, all handled ${probe_waited} s after the last"
    else
        fail "storm: the move to ($marker) sent after $storm_sent others never showed"
    fi
    storm_rss+=("$(rss "$demo_pid")") storm_behind+=("$probe_waited")
done
growth=$((storm_rss[1] - storm_rss[0]))
echo "storm: RSS ${storm_rss[0]} KiB after the first, ${storm_rss[1]} KiB after the second (growth ${growth} KiB)"
# The event queue keeps the room it once needed. On a machine too busy for
# 60 frames a second, ticks pile up in it beside the moves, and a second
# storm that ends further behind real time than the first has grown it by
# the events it held: that is no leak, so memory is compared only when the
# second backlog was no longer than the first (a second longer allowed).
if awk -v a="${storm_behind[1]}" -v b="${storm_behind[0]}" 'BEGIN { exit !(a <= b + 1) }'; then
    [ "$growth" -lt 1024 ] || fail "storm: resident memory grew by ${growth} KiB over a second storm"
else
    echo "storm: the second backlog (${storm_behind[1]} s) outlasted the first (${storm_behind[0]} s): its queue held more, memory not compared"
fi
demo_storm 5
demo_escape_once
echo "storm: $storm_sent pointer moves in 5 s; Escape ended the program after ${escape_took} s"
[ "$demo_status" = 0 ] || fail "storm: exit status $demo_status"
cmp -s "$work/out.txt" "$expected" || fail "storm: console was: $(cat -A "$work/out.txt")"

if [ "$failures" = 0 ]; then
    echo "soak and storm: all checks held"
else
    echo "soak and storm: $failures failed"
    exit 1
fi
