#!/bin/sh
# Runs a test program on a private Xvfb display, optionally under openbox and
# a compositing manager, and ends them all afterwards.
#   run_in_xvfb.sh [--wm] [--compositor] [--shadows] -- program [args...]
# --shadows (with --compositor and no --wm) asks the test program to announce
# _GTK_FRAME_EXTENTS support itself, so that GTK draws window shadows.
set -u

wm=0
compositor=0
while [ $# -gt 0 ]; do
    case "$1" in
        --wm) wm=1 ;;
        --compositor) compositor=1 ;;
        --shadows) export ZEMBRA_TEST_ANNOUNCE_FRAME_EXTENTS=1 ;;
        --) shift; break ;;
        *) echo "run_in_xvfb.sh: unknown option $1" >&2; exit 2 ;;
    esac
    shift
done

workdir=$(mktemp -d)
pids=""
cleanup() {
    for pid in $pids; do kill "$pid" 2>/dev/null; done
    for pid in $pids; do wait "$pid" 2>/dev/null; done
    rm -rf "$workdir"
}
trap cleanup EXIT INT TERM

# Xvfb writes its display number to the pipe once it accepts connections.
mkfifo "$workdir/displayfd"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$workdir/displayfd" \
    >"$workdir/xvfb.log" 2>&1 &
pids="$!"
read -r display <"$workdir/displayfd" || { cat "$workdir/xvfb.log" >&2; exit 1; }
export DISPLAY=":$display"

# Polls a condition for up to about 30 seconds.
wait_for() {
    i=0
    while ! "$@" >/dev/null 2>&1; do
        i=$((i + 1))
        if [ "$i" -ge 300 ]; then return 1; fi
        sleep 0.1
    done
}

wait_for xdpyinfo || { echo "Xvfb does not answer" >&2; cat "$workdir/xvfb.log" >&2; exit 1; }

if [ "$wm" = 1 ]; then
    # openbox announces itself on the root window once it manages windows.
    wm_ready() {
        kill -0 "$openbox" || return 0
        xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'
    }
    started=0
    for attempt in 1 2 3; do
        HOME="$workdir" openbox --sm-disable >"$workdir/openbox.log" 2>&1 &
        openbox=$!
        pids="$openbox $pids"
        wait_for wm_ready && kill -0 "$openbox" 2>/dev/null && { started=1; break; }
    done
    [ "$started" = 1 ] || { echo "openbox did not start" >&2; cat "$workdir/openbox.log" >&2; exit 1; }
fi
if [ "$compositor" = 1 ]; then
    xcompmgr >"$workdir/xcompmgr.log" 2>&1 &
    pids="$! $pids"
    # The test waits for GTK to see the compositor before it measures.
    export ZEMBRA_TEST_EXPECT_COMPOSITOR=1
fi

"$@"
status=$?
exit $status
