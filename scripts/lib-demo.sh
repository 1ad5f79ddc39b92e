# shellcheck shell=bash
# Sourced by the scripts that run the demo for real (capture-ripple.sh,
# measure-cpu.sh, soak.sh): a private Xvfb, the demo started in a folder and
# its window found, driven with xdotool, and ended with Escape.
#
#   private_display            start Xvfb on a free display, export DISPLAY
#   run_folder                 a scratch folder holding data/'s three files:
#                              sets run_dir
#   demo_start DIR PROGRAM [CONSOLE]
#                              start PROGRAM in DIR (standard output to
#                              CONSOLE, default /dev/null), wait for its
#                              window and its first frames: sets demo_pid and
#                              demo_window
#   demo_move X Y | demo_click [BUTTON] | demo_key KEYSYM | demo_running
#   demo_end                   Escape until it ends (300 s at most, a guard
#                              against a hang, then killed; Escape waits
#                              behind the ticks queued before it, and on a
#                              busy machine the queue runs behind real
#                              time): sets demo_status
#   on_exit COMMAND            run COMMAND when the script exits
#
# Everything started here is stopped when the script exits.

lib_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
lib_cleanup=()
on_exit() { lib_cleanup+=("$1"); }
lib_exit() {
    local i
    for ((i = ${#lib_cleanup[@]} - 1; i >= 0; i--)); do eval "${lib_cleanup[$i]}" || true; done
}
trap lib_exit EXIT

need() {  # need COMMAND PACKAGE: stop, naming the package, when it is missing
    command -v "$1" >/dev/null || { echo "$0: needs $1 (Debian package $2)" >&2; exit 77; }
}

private_display() {
    need Xvfb xvfb
    need xdotool xdotool
    local numberfile
    numberfile=$(mktemp)
    # -displayfd: Xvfb picks a free display itself and writes its number.
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$numberfile" >/dev/null 2>&1 &
    local xvfb=$!
    on_exit "kill $xvfb 2>/dev/null; wait $xvfb 2>/dev/null; rm -f '$numberfile'"
    local _
    for _ in $(seq 100); do
        [ -s "$numberfile" ] && grep -q $'\n' "$numberfile" 2>/dev/null && break
        kill -0 "$xvfb" 2>/dev/null || break
        sleep 0.1
    done
    local number
    number=$(head -n 1 "$numberfile")
    [ -n "$number" ] || { echo "$0: Xvfb did not start" >&2; exit 1; }
    export DISPLAY=":$number"
}

run_folder() {
    run_dir=$(mktemp -d)
    on_exit "rm -rf '$run_dir'"
    cp "$lib_root"/data/bg0.png "$lib_root"/data/myShaderVert.glsl "$lib_root"/data/myShaderFrag2.glsl "$run_dir"/
}

demo_start() {
    local dir=$1 console=${3:-/dev/null} program
    program=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")  # it runs in DIR
    [ -x "$program" ] || { echo "$0: no program at $2 (build it first)" >&2; exit 1; }
    (cd "$dir" && exec "$program" >"$console") &
    demo_pid=$!
    on_exit "kill $demo_pid 2>/dev/null"
    demo_window=$(timeout 20 xdotool search --sync --onlyvisible --pid "$demo_pid" | head -n 1)
    [ -n "$demo_window" ] || { echo "$0: no window from $program" >&2; exit 1; }
    sleep 1  # start-up done, frames flowing
}

demo_running() {  # a process that has ended but not been waited for counts as ended
    kill -0 "$demo_pid" 2>/dev/null && ! grep -q '^State:.*Z' "/proc/$demo_pid/status" 2>/dev/null
}
demo_move() { xdotool mousemove --window "$demo_window" "$1" "$2"; }
demo_click() { xdotool click "${1:-1}"; }
demo_key() { xdotool key --window "$demo_window" "$1" 2>/dev/null || true; }

demo_end() {
    local _
    for _ in $(seq 600); do
        demo_running || break
        demo_key Escape
        sleep 0.5
    done
    kill "$demo_pid" 2>/dev/null || true
    # shellcheck disable=SC2034  # read by the scripts that source this
    # shellcheck disable=SC2034  # read by the scripts that source this file
    { demo_status=0; wait "$demo_pid" || demo_status=$?; }
}

# With the probe pair (tests/fixtures/probe*.glsl) as the run-time files:
#   probe_run_folder           run_folder, with the probe pair in place
#   demo_probe                 reads the window's probe cells: sets probe_x,
#                              probe_y (the shader's mouse), probe_drawn (1
#                              once the loop draws: dim 800x600), probe_warp
#   demo_wait_for X Y          reads until a frame shows the pointer at X, Y;
#                              600 s at most, a guard against a hang: sets
#                              probe_waited (seconds), returns 1 on the guard
probe_run_folder() {
    run_folder
    cp "$lib_root"/tests/fixtures/probeVert.glsl "$run_dir"/myShaderVert.glsl
    cp "$lib_root"/tests/fixtures/probeFrag.glsl "$run_dir"/myShaderFrag2.glsl
}
demo_probe() {
    need import imagemagick
    local cells
    # Cells 100 pixels wide at row 450: value + 4096 = red * 256 + green,
    # blue 255 while warp is on.
    cells=$(import -window "$demo_window" -crop 400x1+0+450 +repage -depth 8 txt:- 2>/dev/null |
        awk -F'[,:() ]+' '$2 == 0 && $1 ~ /^(50|150|250|350)$/ {
            printf "%d %d ", $3 * 256 + $4 - 4096, ($5 == 255) }') || true
    # shellcheck disable=SC2086
    set -- $cells
    # shellcheck disable=SC2034  # read by the scripts that source this file
    probe_x=${1:-} probe_warp=${2:-0} probe_y=$((600 - ${3:-600})) probe_drawn=0
    [ "${5:-}" = 800 ] && [ "${7:-}" = 600 ] && probe_drawn=1
    return 0
}
demo_wait_for() {
    local start elapsed
    start=$(date +%s.%N)
    while :; do
        demo_probe
        elapsed=$(awk -v a="$(date +%s.%N)" -v b="$start" 'BEGIN { printf "%.3f", a - b }')
        # shellcheck disable=SC2034  # read by the scripts that source this file
        probe_waited=$elapsed
        [ "$probe_drawn" = 1 ] && [ "$probe_x" = "$1" ] && [ "$probe_y" = "$2" ] && return 0
        awk -v e="$elapsed" 'BEGIN { exit !(e > 600) }' && return 1
        sleep 0.2  # each read starts a program: leave the machine to the demo
    done
}
#   demo_storm SECONDS         pointer motion as fast as xdotool sends it, in
#                              batches of 200 moves along a diagonal: sets
#                              storm_sent
#   demo_escape_once           one Escape, then waits for the end (600 s at
#                              most, then killed): sets escape_took (seconds)
#                              and demo_status
demo_storm() {
    local moves="" i t0
    for i in $(seq 0 199); do moves+="mousemove --window $demo_window $((i * 4)) $((i * 3)) "; done
    t0=$(date +%s.%N) storm_sent=0
    while awk -v a="$(date +%s.%N)" -v b="$t0" -v s="$1" 'BEGIN { exit !(a - b < s) }'; do
        # shellcheck disable=SC2086
        xdotool $moves 2>/dev/null
        storm_sent=$((storm_sent + 200))
    done
}
demo_escape_once() {
    local t0 _
    t0=$(date +%s.%N)
    demo_key Escape
    for _ in $(seq 12000); do
        demo_running || break
        sleep 0.05
    done
    # shellcheck disable=SC2034  # read by the scripts that source this file
    escape_took=$(awk -v a="$(date +%s.%N)" -v b="$t0" 'BEGIN { printf "%.3f", a - b }')
    kill "$demo_pid" 2>/dev/null || true
    # shellcheck disable=SC2034
    { demo_status=0; wait "$demo_pid" || demo_status=$?; }
}
