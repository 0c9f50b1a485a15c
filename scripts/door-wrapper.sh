#!/bin/sh
# Starts Quillon Draw from its game directory.
#
# The door reads and writes all of its files in the current directory, and
# most BBS packages start doors from their own folder, so this script moves
# to the game directory first and then hands every argument on unchanged.
#
# Edit the two paths below, or set QUILL_GAME_DIR / QUILL_DR in the
# environment the BBS gives its doors.

GAME_DIR="${QUILL_GAME_DIR:-/opt/quillon/game}"
QUILL_DR="${QUILL_DR:-/opt/quillon/quill-dr}"

cd "$GAME_DIR" || {
    echo "door-wrapper: cannot enter the game directory $GAME_DIR" >&2
    exit 1
}
exec "$QUILL_DR" "$@"
