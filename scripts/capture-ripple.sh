#!/usr/bin/env bash
# Records one ripple of the running demo on a private Xvfb.
# Usage: capture-ripple.sh DEMO OUT_DIR   (scripts/demo.sh calls it)
# Writes OUT_DIR/frames/ripple-NN.png, OUT_DIR/ripple.gif and OUT_DIR/ripple-still.png.
set -euo pipefail
demo=$1 out=$2
# shellcheck source=scripts/lib-demo.sh
source "$(dirname "$0")/lib-demo.sh"
need xwd x11-apps
need convert imagemagick
private_display
work=$(mktemp -d)
on_exit "rm -rf '$work'"

demo_start "$lib_root/data" "$demo" "$work/console.txt"
window=$demo_window
demo_move 430 280

# 32 frames evenly over the ripple's life (123 ticks, about 2.05 s): frame k
# is the window as it stands k / 32 of the way through. Raw window dumps are
# quick, but on a loaded machine one may take a fifth of a second, so one
# ripple cannot give them all: each click fills the slots it can reach on
# time, and the next click (which restarts the ripple) goes for the rest.
slots=32
life_ns=2050000000
slot_ns=$((life_ns / slots))
declare -a filled
# Frame 0 is the click itself, which shows the plain picture as before it.
xwd -silent -id "$window" >"$work/frame-00.xwd"
filled[0]=1
left=$((slots - 1))
for round in $(seq 1 20); do
    demo_click 1
    t0=$(date +%s%N)
    for k in $(seq 0 $((slots - 1))); do
        [ -n "${filled[$k]:-}" ] && continue
        target=$((t0 + k * slot_ns))
        now=$(date +%s%N)
        [ "$now" -gt $((target + slot_ns / 2)) ] && continue  # too late for this one
        [ "$now" -lt "$target" ] && sleep "$(printf '0.%09d' $((target - now)))"
        xwd -silent -id "$window" >"$work/frame-$(printf '%02d' "$k").xwd"
        filled[$k]=1
        left=$((left - 1))
    done
    echo "round $round: $((slots - left)) of $slots frames"
    [ "$left" -eq 0 ] && break
    sleep 2.2  # let the ripple end before the next click
done
[ "$left" -eq 0 ] || echo "warning: $left frames were never taken on time; the GIF skips them"
demo_end
status=$demo_status

mkdir -p "$out/frames"
rm -f "$out"/frames/ripple-*.png
for f in "$work"/frame-*.xwd; do
    n=${f##*/frame-}
    convert "xwd:$f" -crop 800x600+0+0 +repage "$out/frames/ripple-${n%.xwd}.png"
done
convert -delay 6 -loop 0 "$out"/frames/ripple-*.png -layers Optimize "$out/ripple.gif"
cp "$(ls "$out"/frames/ripple-*.png | sed -n 8p)" "$out/ripple-still.png"
echo "console:"
sed 's/^/  /' "$work/console.txt"
echo "exit status $status"
echo "ripple frames: $out/frames/ripple-00.png .. ripple-31.png"
echo "animation:     $out/ripple.gif"
echo "still:         $out/ripple-still.png"
