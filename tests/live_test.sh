#!/usr/bin/env bash
# scripts/live.sh on a private Xvfb: a folder's pair edited under the running
# program shows the new pair's frame, then a broken pair's console lines,
# then the good pair again. Exits 77 (a skip) where a tool is missing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=../scripts/lib-demo.sh
source "$root/scripts/lib-demo.sh"
need import imagemagick
private_display
run_folder
log=$(mktemp)
on_exit "rm -f '$log'"

bash "$root/scripts/live.sh" "$run_dir" >"$log" 2>&1 &
live=$!
on_exit "kill $live 2>/dev/null; wait $live 2>/dev/null"

# The window of the program that live.sh runs now, once it draws.
window_now() {
    local program
    program=$(pgrep -P "$live" -f build/shaderdemo | tail -n 1) || return 1
    xdotool search --onlyvisible --pid "$program" 2>/dev/null | head -n 1
}
# The colour at window pixel (400, 300) of the program's window, "r,g,b",
# or nothing: import once waited for ever on a window just mapped (in a
# loaded CI run), so each read has a guard of its own and is tried again.
colour() {
    timeout 10 import -window "$1" -crop 1x1+400+300 +repage -depth 8 txt:- 2>/dev/null | awk -F'[()]' 'NR == 2 { print $2 }' | cut -d, -f1-3 || true
}
# Waits (300 s at most, a guard against a hang) until `$1` holds; says $2 where it never does.
until_true() {
    local _
    for _ in $(seq 1500); do
        if eval "$1"; then
            return 0
        fi
        sleep 0.2
    done
    echo "live_test: $2; live.sh said:" >&2
    cat "$log" >&2
    exit 1
}
red() { local w; w=$(window_now) && [ -n "$w" ] && [ "$(colour "$w")" = "255,0,0" ]; }
drawn_not_red() { local w c; w=$(window_now) && [ -n "$w" ] && c=$(colour "$w") && [ -n "$c" ] && [ "$c" != "255,0,0" ] && [ "$c" != "0,0,0" ]; }

until_true drawn_not_red "the repository's pair was never drawn"
good=$(cat "$run_dir/myShaderFrag2.glsl")

printf '#version 120\nvoid main() { gl_FragColor = vec4(1.0, 0.0, 0.0, 1.0); }\n' >"$run_dir/myShaderFrag2.glsl"
until_true red "the new pair's frame never showed"

printf '#version 120\nvoid main() { this is not GLSL; }\n' >"$run_dir/myShaderFrag2.glsl"
until_true "grep -q 'Error in init()' '$log'" "the broken pair's console lines never showed"
grep -q 'live.sh: the program refused the pair' "$log"

printf '%s\n' "$good" >"$run_dir/myShaderFrag2.glsl"
until_true drawn_not_red "the good pair was never drawn again"
echo "live_test: the new pair, a refused pair's lines, the good pair again"
