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

# Outside the X server: start one and run this script again inside it.
source "$(dirname "$0")/../common/under-xvfb.sh"
velmor_under_xvfb "-screen 0 800x600x24 -nolisten tcp" "$0" "$program" "$echoWindow"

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
