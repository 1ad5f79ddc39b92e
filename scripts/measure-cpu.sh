#!/usr/bin/env bash
# CPU use and peak memory of the running demo, against a bare Allegro window
# that only flips at 60 Hz. Each runs on a private Xvfb for 10 s idle, then
# 10 s with a click every 2.1 s. CPU is the share of one core (user + system
# time from /proc/PID/stat over wall time); memory is the peak resident set
# (VmHWM). Needs the build of scripts/bench.sh (build-bench/).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
[ -x build-bench/bench/bare_window ] || {
    cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DSHADERDEMO_BENCH=ON >/dev/null
    cmake --build build-bench -j "$(nproc)" >/dev/null
}
phase=${PHASE_SECONDS:-10}

if [ -z "${MEASURE_INNER:-}" ]; then
    exec env MEASURE_INNER=1 xvfb-run -a -s "-screen 0 1024x768x24" bash "$0" "$@"
fi

ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
hz=$(getconf CLK_TCK)

measure() {  # measure NAME PROGRAM
    local name=$1 program=$2 work
    work=$(mktemp -d)
    cp "$root"/data/* "$work"/
    (cd "$work" && exec "$program" >/dev/null) &
    local pid=$!
    local window
    window=$(timeout 20 xdotool search --sync --onlyvisible --pid "$pid" | head -n 1)
    sleep 1
    xdotool mousemove --window "$window" 400 300
    local t0 c0 t1 c1 t2 c2
    t0=$(date +%s.%N) c0=$(ticks "$pid")
    sleep "$phase"
    t1=$(date +%s.%N) c1=$(ticks "$pid")
    local clicks
    clicks=$(awk -v p="$phase" 'BEGIN { print int(p / 2.1) }')
    for _ in $(seq "$clicks"); do
        xdotool click 1
        sleep 2.1
    done
    t2=$(date +%s.%N) c2=$(ticks "$pid")
    local hwm
    hwm=$(awk '/VmHWM/ {print $2}' "/proc/$pid/status")
    xdotool key --window "$window" Escape 2>/dev/null
    wait "$pid" || true
    rm -rf "$work"
    awk -v n="$name" -v hz="$hz" -v t0="$t0" -v t1="$t1" -v t2="$t2" \
        -v c0="$c0" -v c1="$c1" -v c2="$c2" -v hwm="$hwm" 'BEGIN {
        printf "%-12s idle %5.1f %% of a core   clicking %5.1f %% of a core   peak RSS %6.1f MiB\n",
            n, 100 * (c1 - c0) / hz / (t1 - t0), 100 * (c2 - c1) / hz / (t2 - t1), hwm / 1024 }' 
}

measure shaderdemo "$root/build-bench/shaderdemo"
measure bare-window "$root/build-bench/bench/bare_window"
