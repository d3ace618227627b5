#!/usr/bin/env bash
# The main job: builds the programs and the language definitions file, and runs vant on the
# example program, compiling and linking it in a scratch directory; the listing appears on
# the console.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
bash scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)" --target vant tolma velt_definitions
echo "built: build/apps/vant/vant build/apps/tolma/tolma build/lang/08.kof"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp examples/hello.ves "$work/"
echo "vant -c -l hello.ves:"
(cd "$work" && KORA_TMP_DIR="$work" KORA_08_FILE="$root/build/lang/08.kof" \
  "$root/build/apps/vant/vant" -c -l hello.ves)
