#!/usr/bin/env bash
# Starts the standalone program on a private X server, waits until its window is shown, asks it to
# close the way a user does (WM_DELETE_WINDOW) and checks that it quits cleanly and promptly.
# Usage: run-standalone-test.sh <program> <close-request sender> <output folder>
set -uo pipefail

if [ $# -ne 3 ]; then
    echo "usage: $0 <program> <close-request sender> <output folder>" >&2
    exit 2
fi

program=$1
sender=$2
outdir=$3

windowTimeout=12  # seconds until the window must be shown
exitTimeout=5     # seconds from the close request to the exit

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

for tool in xauth xwininfo; do
    command -v "$tool" >/dev/null || fail "$tool is not installed (packages xauth, x11-utils)"
done

# Outside the X server: start one and run this script again inside it.
source "$(dirname "$0")/../common/under-xvfb.sh"
velmor_under_xvfb "-screen 0 1600x1000x24 -nolisten tcp -noreset" "$0" "$program" "$sender" "$outdir"

# What a desktop's window manager would have done long before (the server runs with -noreset, so
# the atoms outlive this client).
"$sender" --intern-atoms || fail "cannot create the window-manager atoms"

home=$(mktemp -d /tmp/velmor-standalone-home-XXXXXX) || fail "cannot make a temporary HOME"
pid=

# Whatever happens, no program is left running and no temporary HOME is left behind.
cleanup() {
    if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
        kill -TERM "$pid" 2>/dev/null
        for _ in 1 2 3 4 5 6 7 8 9 10; do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        kill -KILL "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    fi
    rm -rf "$home"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

HOME=$home "$program" &
pid=$!

# Waits for the program's top-level window to be mapped; prints its id.
findWindow() {
    local id
    id=$(timeout 5 xwininfo -root -tree 2>/dev/null | awk '$2 == "\"VELMOR\":" { print $1; exit }')
    [ -n "$id" ] || return 1
    timeout 5 xwininfo -id "$id" 2>/dev/null | grep -q "Map State: IsViewable" || return 1
    echo "$id"
}

window=
deadline=$((SECONDS + windowTimeout))
while [ "$SECONDS" -lt "$deadline" ]; do
    if ! kill -0 "$pid" 2>/dev/null; then
        wait "$pid"
        rc=$?
        pid=
        fail "the program exited with status $rc before showing its window"
    fi
    window=$(findWindow) && break
    window=
    sleep 0.2
done
[ -n "$window" ] || fail "no window named VELMOR was shown within $windowTimeout s"
echo "window $window is shown"

# Let the first paint land, then keep a picture of it when ImageMagick is there.
sleep 1
if command -v import >/dev/null; then
    if timeout 10 import -window root "$outdir/standalone.png" 2>/dev/null; then
        echo "screenshot: $outdir/standalone.png"
    else
        echo "no screenshot could be taken" >&2
    fi
fi

kill -0 "$pid" 2>/dev/null || fail "the program exited before the close request"
"$sender" "$window" || fail "the close request could not be sent"

for ((i = 0; i < exitTimeout * 10; ++i)); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$pid" 2>/dev/null && fail "the program was still running $exitTimeout s after the close request"

wait "$pid"
rc=$?
pid=
[ "$rc" -eq 0 ] || fail "the program exited with status $rc"
echo "the program quit cleanly"
