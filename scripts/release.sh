#!/usr/bin/env bash
# Lays out the release: one folder that is a ready game directory (the door, the files the game
# ships with, a sample configuration, the sysop's guide and the door wrapper). `make dist` packs
# that folder into the archive a sysop downloads; `make install` puts the same folder under a
# prefix; the whole-program test does both with the test build's door.
#
#   release.sh archive OUTDIR  --binary FILE --game-dir DIR --version V [--require-static]
#       writes OUTDIR/quill-dr-V-linux-ARCH.tar.gz holding quill-dr-V/, and prints its path.
#       Entries are sorted by name, owned by 0:0 and dated SOURCE_DATE_EPOCH (else the last
#       commit's time), so the same sources give the same bytes.
#   release.sh install PREFIX  --binary FILE --game-dir DIR [--require-static]
#       puts the folder at $DESTDIR$PREFIX/lib/quill-dr/, replacing the files it ships and
#       leaving anything else there alone.
#
# --game-dir is the build's game directory (QUILL-DR.SLB and the files copied from data/).
# --require-static refuses a door that needs a shared library or a program interpreter.
set -euo pipefail

source_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

usage() {
    sed -n '7,16p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//' >&2
    exit 2
}

[ $# -ge 2 ] || usage
action="$1" target="${2%/}"
shift 2
binary="" game_dir="" version="" require_static=no
while [ $# -gt 0 ]; do
    case "$1" in
        --binary) binary="$2"; shift 2 ;;
        --game-dir) game_dir="$2"; shift 2 ;;
        --version) version="$2"; shift 2 ;;
        --require-static) require_static=yes; shift ;;
        *) usage ;;
    esac
done
[ -n "$binary" ] && [ -n "$game_dir" ] || usage

# The files of the game directory the build makes, shipped as they are.
game_files=(QUILL-DR.SLB QUILL-DR.HPS QUILL-DR.ANS QUILL-DR.ASC)

check_static() {
    local headers
    headers="$(readelf -ldW "$binary")"
    if grep -q 'program interpreter' <<<"$headers" || grep -q '(NEEDED)' <<<"$headers"; then
        echo "release: $binary is not statically linked" >&2
        exit 1
    fi
}

# The release folder's contents into $1 (made when missing).
stage() {
    local dest="$1" name
    install -d -m 0755 "$dest" "$dest/docs" "$dest/scripts"
    install -m 0755 "$binary" "$dest/quill-dr"
    for name in "${game_files[@]}"; do
        install -m 0644 "$game_dir/$name" "$dest/$name"
    done
    # Not QUILL-DR.CFG: until the sysop has made the real one, the door runs the setup program.
    install -m 0644 "$source_dir/data/QUILL-DR.CFG" "$dest/QUILL-DR.CFG.SAMPLE"
    install -m 0644 "$source_dir/README.md" "$dest/README.md"
    for name in LICENSE LICENSE.md COPYING; do
        if [ -f "$source_dir/$name" ]; then install -m 0644 "$source_dir/$name" "$dest/$name"; fi
    done
    install -m 0644 "$source_dir/docs/installing.md" "$dest/docs/installing.md"
    install -m 0755 "$source_dir/scripts/door-wrapper.sh" "$dest/scripts/door-wrapper.sh"
}

if [ "$require_static" = yes ]; then check_static; fi

case "$action" in
    archive)
        [ -n "$version" ] || usage
        folder="quill-dr-$version"
        archive="$target/$folder-linux-$(uname -m).tar.gz"
        epoch="${SOURCE_DATE_EPOCH:-}"
        if [ -z "$epoch" ]; then
            epoch="$(git -C "$source_dir" log -1 --format=%ct 2>/dev/null || date +%s)"
        fi
        work="$(mktemp -d)"
        trap 'rm -rf "$work"' EXIT
        stage "$work/$folder"
        mkdir -p "$target"
        tar --create --format=gnu --sort=name --owner=0 --group=0 --numeric-owner --mtime="@$epoch" \
            --directory="$work" "$folder" | gzip -9 --no-name > "$work/archive.tar.gz"
        mv "$work/archive.tar.gz" "$archive"
        echo "$archive"
        ;;
    install)
        stage "${DESTDIR:-}$target/lib/quill-dr"
        ;;
    *)
        usage
        ;;
esac
