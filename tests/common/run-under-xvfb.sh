#!/usr/bin/env bash
# Runs a test program on a private X server of its own: interface tests show real windows.
# Usage: run-under-xvfb.sh <program> [arguments...]
set -uo pipefail

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

[ $# -ge 1 ] || fail "usage: $0 <program> [arguments...]"

source "$(dirname "$0")/under-xvfb.sh"
velmor_under_xvfb "-screen 0 1920x1200x24 -nolisten tcp" "$0" "$@"

exec "$@"
