#!/usr/bin/env bash
# CPU use and peak memory of the running demo, against a bare Allegro window
# that only flips at 60 Hz. Each runs on a private Xvfb for 10 s idle, then
# 10 s with a click every 2.1 s (PHASE_SECONDS sets the 10). CPU is the share
# of one core (user + system time from /proc/PID/stat over wall time); memory
# is the peak resident set (VmHWM). Then how long Escape takes after 10 s of
# pointer motion as fast as xdotool sends it. Builds the preset "bench"
# (build-bench/).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset bench >/dev/null
cmake --build --preset bench -j "$(nproc)" >/dev/null
# shellcheck source=scripts/lib-demo.sh
source scripts/lib-demo.sh
phase=${PHASE_SECONDS:-10}
private_display
run_folder

ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
hz=$(getconf CLK_TCK)

measure() {  # measure NAME PROGRAM
    local name=$1 program=$2
    demo_start "$run_dir" "$program"
    demo_move 400 300
    local t0 c0 t1 c1 t2 c2
    t0=$(date +%s.%N) c0=$(ticks "$demo_pid")
    sleep "$phase"
    t1=$(date +%s.%N) c1=$(ticks "$demo_pid")
    local clicks
    clicks=$(awk -v p="$phase" 'BEGIN { print int(p / 2.1) }')
    for _ in $(seq "$clicks"); do
        demo_click 1
        sleep 2.1
    done
    t2=$(date +%s.%N) c2=$(ticks "$demo_pid")
    local hwm
    hwm=$(awk '/VmHWM/ {print $2}' "/proc/$demo_pid/status")
    demo_end
    awk -v n="$name" -v hz="$hz" -v t0="$t0" -v t1="$t1" -v t2="$t2" \
        -v c0="$c0" -v c1="$c1" -v c2="$c2" -v hwm="$hwm" 'BEGIN {
        printf "%-12s idle %5.1f %% of a core   clicking %5.1f %% of a core   peak RSS %6.1f MiB\n",
            n, 100 * (c1 - c0) / hz / (t1 - t0), 100 * (c2 - c1) / hz / (t2 - t1), hwm / 1024 }'
}

measure shaderdemo "$lib_root/build-bench/shaderdemo"
measure bare-window "$lib_root/build-bench/bench/bare_window"

# Escape right after a storm of pointer motion waits behind the moves queued
# before it.
demo_start "$run_dir" "$lib_root/build-bench/shaderdemo"
demo_storm 10
demo_escape_once
echo "storm        $storm_sent pointer moves in 10 s, then Escape: ended after $escape_took s (status $demo_status)"
