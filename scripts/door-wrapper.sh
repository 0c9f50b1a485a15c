#!/bin/sh
# Starts Quillon Draw from its game directory.
#
# The door reads and writes all of its files in the current directory, and
# most BBS packages start doors from their own folder, so this script moves
# to the game directory first and then hands every argument on unchanged.
#
# Left where the release put it (GAME/scripts/door-wrapper.sh), it finds the
# game directory and the door by itself. Anywhere else, edit the two lines
# below, or set QUILL_GAME_DIR / QUILL_DR in the environment the BBS gives
# its doors.

here="$(dirname "$(readlink -f "$0")")"
GAME_DIR="${QUILL_GAME_DIR:-$(dirname "$here")}"
QUILL_DR="${QUILL_DR:-$GAME_DIR/quill-dr}"

cd "$GAME_DIR" || {
    echo "door-wrapper: cannot enter the game directory $GAME_DIR" >&2
    exit 1
}
exec "$QUILL_DR" "$@"
