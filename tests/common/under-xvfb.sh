# Sourced by test scripts that need an X server of their own (they define fail).
# velmor_under_xvfb SERVER-ARGS SCRIPT ARGS...: outside a server, starts one and runs the script again
# inside it, then exits with its status; inside, it just returns.
velmor_under_xvfb() {
    if [ -n "${VELMOR_XVFB_MARKER:-}" ]; then
        echo "inside X server $DISPLAY" > "$VELMOR_XVFB_MARKER"
        return 0
    fi

    command -v xvfb-run >/dev/null || fail "xvfb-run is not installed (package xvfb)"
    local server=$1
    shift

    # xvfb-run -a can lose the race for a display number to a server starting at the same moment
    # (tests run in parallel): a server that never came up is tried again, a failed test is not.
    local attempt marker rc
    for attempt in 1 2 3; do
        marker=$(mktemp /tmp/velmor-xvfb-marker-XXXXXX) || fail "cannot make a temporary file"
        VELMOR_XVFB_MARKER=$marker xvfb-run -a -s "$server" bash "$@"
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
}
