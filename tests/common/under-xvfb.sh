# Sourced by test scripts that need an X server of their own (they define fail).
# velmor_under_xvfb SERVER-ARGS SCRIPT ARGS...: outside a server, starts one and runs the script again
# inside it, then exits with its status; inside, it just returns.
velmor_under_xvfb() {
    if [ -n "${VELMOR_UNDER_XVFB:-}" ]; then
        return 0
    fi

    command -v Xvfb >/dev/null || fail "Xvfb is not installed (package xvfb)"
    command -v xauth >/dev/null || fail "xauth is not installed (package xauth)"
    local server=$1
    shift

    # Globals, so that the exit trap still sees them.
    velmor_xvfb_pid=""
    velmor_xvfb_dir=$(mktemp -d /tmp/velmor-xvfb-XXXXXX) || fail "cannot make a temporary folder"
    trap '[ -z "$velmor_xvfb_pid" ] || kill "$velmor_xvfb_pid" 2>/dev/null; rm -rf "$velmor_xvfb_dir"' EXIT
    local dir=$velmor_xvfb_dir auth=$velmor_xvfb_dir/Xauthority

    # One cookie whatever number the server takes: xauth's wildcard entry (family ffff, no number).
    : >"$auth"
    echo "ffff 0000  0000  0012 4d49542d4d414749432d434f4f4b49452d31 0010 $(mcookie)" \
        | xauth -q -f "$auth" nmerge - || fail "cannot write the X authority file"

    # The server takes a free display number itself and writes it once it accepts clients. A number
    # picked beforehand (as xvfb-run -a does) can go to a server starting at the same moment, and the
    # tests, which run in parallel, would then reach that one.
    # shellcheck disable=SC2086 # the server's arguments are separate words
    Xvfb -displayfd 3 -auth "$auth" $server 3>"$dir/display" 2>"$dir/log" &
    velmor_xvfb_pid=$!

    local waited=0
    until grep -qx '[0-9][0-9]*' "$dir/display" 2>/dev/null; do
        if ! kill -0 "$velmor_xvfb_pid" 2>/dev/null || [ "$waited" -ge 300 ]; then
            cat "$dir/log" >&2
            fail "the X server did not start"
        fi
        sleep 0.1
        waited=$((waited + 1))
    done

    local rc=0
    DISPLAY=":$(head -n 1 "$dir/display")" XAUTHORITY="$auth" VELMOR_UNDER_XVFB=1 bash "$@" || rc=$?
    kill "$velmor_xvfb_pid" 2>/dev/null
    wait "$velmor_xvfb_pid" 2>/dev/null
    velmor_xvfb_pid=""
    exit "$rc"
}
