#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks to build and test the toolchain; with the
# argument "fuzz", also what the fuzz targets need (clang 14 and its libFuzzer and
# sanitizer runtimes).
# Safe to run again: packages already present are left alone.
set -euo pipefail

# groff-base and man-db render the manual pages; dpkg-dev and file make the Debian package.
packages=(build-essential cmake libf2c2-dev libgtest-dev libgmock-dev libbenchmark-dev libdw-dev tmux
          groff-base man-db dpkg-dev file)
if [ "${1:-}" = "fuzz" ]; then
  packages+=(clang-14 libclang-rt-14-dev)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "setup: installing ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
