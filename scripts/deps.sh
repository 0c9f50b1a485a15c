#!/usr/bin/env bash
# Installs what the door needs on Debian 12, when it is missing: `deps.sh play` only what builds
# and runs the game, `deps.sh test` the test tools too, `deps.sh bench` the benchmark tools too,
# `deps.sh fuzz` clang and libFuzzer for the fuzz targets.
set -euo pipefail
want=(g++ cmake make)
case "${1:-test}" in
  play) ;;
  test) want+=(pkg-config libgtest-dev libvterm-dev faketime socat strace) ;;
  bench) want+=(pkg-config libgtest-dev libvterm-dev libbenchmark-dev valgrind) ;;
  fuzz) want+=(clang-16 libclang-rt-16-dev libgtest-dev) ;;
  *) echo "usage: deps.sh play|test|bench|fuzz" >&2; exit 2 ;;
esac
need=()
have() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }
for p in "${want[@]}"; do
  have "$p" || need+=("$p")
done
if [ ${#need[@]} -eq 0 ]; then exit 0; fi
echo "Installing missing packages: ${need[*]}"
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null; then SUDO=sudo; else
    echo "Please install as root: apt-get install ${need[*]}" >&2; exit 1; fi
else SUDO=; fi
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${need[@]}"
