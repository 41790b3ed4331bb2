#!/usr/bin/env bash
# Runs the global-hotkey test on a private X server while another program's window has the focus.
# Usage: run-x11-hotkey-test.sh <test program> <key echo window program>
set -uo pipefail

if [ $# -ne 2 ]; then
    echo "usage: $0 <test program> <key echo window program>" >&2
    exit 2
fi

program=$1
echoWindow=$2

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

if [ -z "${VELMOR_X11_MARKER:-}" ]; then
    command -v xvfb-run >/dev/null || fail "xvfb-run is not installed (package xvfb)"

    # xvfb-run -a can lose the race for a display number to a server starting at the same moment:
    # a server that never came up is tried again, a failed test is not.
    for attempt in 1 2 3; do
        marker=$(mktemp /tmp/velmor-x11-marker-XXXXXX) || fail "cannot make a temporary file"
        VELMOR_X11_MARKER=$marker xvfb-run -a -s "-screen 0 800x600x24 -nolisten tcp" bash "$0" "$program" "$echoWindow"
        rc=$?
        if [ -s "$marker" ]; then
            rm -f "$marker"
            exit "$rc"
        fi
        rm -f "$marker"
        echo "xvfb-run did not start the script (attempt $attempt, status $rc)" >&2
        sleep 1
    done
    fail "no X server could be started"
fi

echo "inside X server $DISPLAY" > "$VELMOR_X11_MARKER"

log=$(mktemp /tmp/velmor-key-echo-XXXXXX) || fail "cannot make a temporary file"
"$echoWindow" "$log" &
pid=$!
cleanup() {
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    rm -f "$log"
}
trap cleanup EXIT

for _ in $(seq 50); do
    grep -q '^ready' "$log" 2>/dev/null && break
    kill -0 "$pid" 2>/dev/null || fail "the key echo window exited"
    sleep 0.1
done
grep -q '^ready' "$log" || fail "the key echo window did not take the focus"

VELMOR_KEY_ECHO_LOG=$log "$program"
