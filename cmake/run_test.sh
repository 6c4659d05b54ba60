#!/bin/sh
# Runs one test binary headless, with a data directory of its own that is removed afterwards, so
# no test ever touches a player's files. Usage: run_test.sh RESOURCE_DIR COMMAND...
resources=$1
shift
d=$(mktemp -d) || exit 1
SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy TESSELLAR_RESOURCES="$resources" \
    TESSELLAR_DATA_DIR="$d" "$@"
r=$?
rm -rf "$d"
exit $r
