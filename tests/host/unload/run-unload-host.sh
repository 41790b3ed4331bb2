#!/usr/bin/env bash
# Runs the unload host on a private X server and fails on any leak the framework's detector prints
# (LeakSanitizer fails the program by itself in the sanitizer builds).
set -uo pipefail
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
[ $# -eq 1 ] || fail "usage: $0 <unload host>"
source "$(dirname "$0")/../../common/under-xvfb.sh"
velmor_under_xvfb "-screen 0 1920x1200x24 -nolisten tcp" "$0" "$@"

log=$(mktemp /tmp/velmor-unload-log-XXXXXX) || fail "cannot make a temporary file"
trap 'rm -f "$log"' EXIT
"$1" 2>&1 | tee "$log"
rc=${PIPESTATUS[0]}
[ "$rc" -eq 0 ] || fail "the host exited with status $rc"
if grep -q "Leaked objects detected" "$log"; then
    fail "the framework's leak detector found objects the plug-in left behind"
fi
