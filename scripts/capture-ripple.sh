#!/usr/bin/env bash
# Records one ripple of the running demo on the current X display.
# Usage: capture-ripple.sh DEMO DATA_DIR OUT_DIR   (run under xvfb-run)
# Writes OUT_DIR/frames/ripple-NN.png, OUT_DIR/ripple.gif and OUT_DIR/ripple-still.png.
set -euo pipefail
demo=$1 data=$2 out=$3
work=$(mktemp -d)
trap 'rm -rf "$work"; [ -n "${pid:-}" ] && kill "$pid" 2>/dev/null || true' EXIT

cd "$data"
"$demo" >"$work/console.txt" &
pid=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --pid "$pid" | head -n 1)
sleep 1  # start-up done, frames flowing
xdotool mousemove --window "$window" 430 280 click 1

# Raw window dumps are quick enough to keep up with the animation; they are
# converted once the ripple is over.
for i in $(seq -w 0 31); do
    xwd -silent -id "$window" >"$work/frame-$i.xwd"
    sleep 0.04
done
for _ in 1 2 3 4 5; do
    xdotool key --window "$window" Escape 2>/dev/null || true
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.2
done
wait "$pid" && status=0 || status=$?
pid=""

mkdir -p "$out/frames"
rm -f "$out"/frames/ripple-*.png
for f in "$work"/frame-*.xwd; do
    n=${f##*/frame-}
    convert "xwd:$f" -crop 800x600+0+0 +repage "$out/frames/ripple-${n%.xwd}.png"
done
convert -delay 6 -loop 0 "$out"/frames/ripple-*.png -layers Optimize "$out/ripple.gif"
cp "$out/frames/ripple-07.png" "$out/ripple-still.png"
echo "console:"
sed 's/^/  /' "$work/console.txt"
echo "exit status $status"
echo "ripple frames: $out/frames/ripple-00.png .. ripple-31.png"
echo "animation:     $out/ripple.gif"
echo "still:         $out/ripple-still.png"
