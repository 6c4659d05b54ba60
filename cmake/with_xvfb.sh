#!/bin/sh
# with_xvfb.sh COMMAND [ARG...]: runs the command under an Xvfb of its own. The server picks a free
# display itself (-displayfd) and says which, so runs started together (parallel tests, other
# checkouts on the same machine) never share one display and lose it when the other run ends, as
# two `xvfb-run -a` started at once can.
set -u
dir=$(mktemp -d) || exit 1
mkfifo "$dir/display" || exit 1
# -noreset: by default the server resets when its last client leaves, and a window opened by the
# next test during that reset finds no display ("x11 not available").
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$dir/display" >"$dir/log" 2>&1 &
xpid=$!
num=
read -r num <"$dir/display"
if [ -z "$num" ]; then
    echo "with_xvfb.sh: Xvfb did not start:" >&2
    cat "$dir/log" >&2
    rm -rf "$dir"
    exit 1
fi
DISPLAY=":$num" "$@"
rc=$?
kill "$xpid" 2>/dev/null
wait "$xpid" 2>/dev/null
rm -rf "$dir"
exit "$rc"
