#!/usr/bin/env bash
# Runs the program on a folder's pair and runs it again whenever one of its
# three files changes: the program itself reads its files once, at its
# start, as ever (no reload, no argument).
#   scripts/live.sh [DIR]     the pair in DIR (default data/; DIR=path as
#                             scripts/web.sh takes it works too), a path
#                             from the folder you are in
# Builds the program first. A change counts once the file has stayed the
# same for half a second; the running window is closed before the new one
# opens. Where the program refuses the new pair, its console lines (the
# failing step, "Error in init()") are shown, and the next change is waited
# for. Closing the window (or Escape) ends this script; so does Ctrl-C.
set -euo pipefail
here=$PWD
cd "$(dirname "$0")/.."
root=$PWD
given=${1:-${DIR:-}}
case $given in
    '') dir=$root/data ;;
    /*) dir=$given ;;
    *) dir=$here/$given ;;
esac
[ -d "$dir" ] || { echo "live.sh: ${given:-data} is not a folder" >&2; exit 1; }
dir=$(cd "$dir" && pwd)
[ -n "${DISPLAY:-}" ] || { echo "live.sh: needs a display (DISPLAY is not set)" >&2; exit 1; }
scripts/install-deps.sh run
[ -f build/CMakeCache.txt ] || cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)" --target shaderdemo >/dev/null

files=(myShaderVert.glsl myShaderFrag2.glsl bg0.png)
# What the pair's files are now: each one's size, time and contents' sum.
stamp() { (cd "$dir" && for f in "${files[@]}"; do [ -e "$f" ] && cksum "$f" || echo "$f none"; done); }
# Waits until the files differ from $1 and have then stayed the same for half a second.
next_change() {
    local seen=$1 now
    while now=$(stamp) && [ "$now" = "$seen" ]; do sleep 0.2; done
    while sleep 0.5 && [ "$(stamp)" != "$now" ]; do now=$(stamp); done
}

pid=
console=$(mktemp)
stop() {
    if [ -n "$pid" ]; then
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true # the window is closed before a new one opens
    fi
    pid=
}
trap 'stop; rm -f "$console"' EXIT
trap 'exit 130' INT TERM

while true; do
    seen=$(stamp)
    echo "live.sh: running the pair in $dir"
    (cd "$dir" && exec "$root/build/shaderdemo") >"$console" 2>&1 &
    pid=$!
    # Until the program ends by itself, or a file of its pair changes.
    while kill -0 "$pid" 2>/dev/null && [ "$(stamp)" = "$seen" ]; do sleep 0.2; done
    if ! kill -0 "$pid" 2>/dev/null; then
        status=0
        wait "$pid" || status=$?
        pid=
        if [ "$status" -eq 0 ]; then
            echo "live.sh: the window was closed"
            exit 0
        fi
        echo "live.sh: the program refused the pair:"
        cat "$console"
        echo "live.sh: waiting for the next change of $dir"
        next_change "$seen"
        continue
    fi
    next_change "$seen"
    echo "live.sh: the pair changed; starting the program again"
    stop
done
