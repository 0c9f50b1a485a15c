#!/usr/bin/env bash
# Fails when a source file includes a header of a layer above its own. The layers, lowest first:
#   common <- platform <- terminal <- records <- door <- game, setup, editor <- main
# (src/testing sits beside main: it may include everything.)
set -euo pipefail
src="${1:-$(dirname "$0")/../src}"
rank() {
  case "$1" in
    common) echo 0 ;; platform) echo 1 ;; terminal) echo 2 ;; records) echo 3 ;; door) echo 4 ;;
    game|setup|editor) echo 5 ;; *) echo 9 ;;
  esac
}
bad=0
for dir in common platform terminal records door game setup editor; do
  own=$(rank "$dir")
  for f in "$src/$dir"/*.h "$src/$dir"/*.cpp; do
    [ -e "$f" ] || continue
    case "$f" in *_test.cpp) continue ;; esac
    while read -r dep; do
      [ "$dep" = "$dir" ] && continue
      if [ "$(rank "$dep")" -ge "$own" ]; then
        echo "layer: ${f#"$src"/} includes $dep/ (not below $dir/)"
        bad=1
      fi
    done < <(sed -n 's|^#include "\([a-z]*\)/.*|\1|p' "$f" | sort -u)
  done
done
exit "$bad"
