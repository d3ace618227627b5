#!/usr/bin/env bash
# The main job: builds the programs and the language definitions file, then compiles the
# example set (examples/survey.lst: the main program survey and its sub-programs measure
# and title) and links survey into an executable link file, in build/examples/, where the
# modules, survey.vex and the listings (compile.lis, link.lis) stay to be looked at; the
# compiler's and the linker's listings also appear on the console.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
bash scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)" --target vant tolma velt_definitions
echo "built: build/apps/vant/vant build/apps/tolma/tolma build/lang/08.kof"

work="$root/build/examples"
rm -rf "$work"
mkdir -p "$work"
cp examples/survey.lst examples/survey.ves examples/measure.ves examples/title.ves "$work/"
vant() {
  (cd "$work" && KORA_TMP_DIR="$work" KORA_08_FILE="$root/build/lang/08.kof" "$root/build/apps/vant/vant" "$@")
}
echo "vant -c -list survey.lst:"
vant -c -list survey.lst | tee "$work/compile.lis"
echo "vant -l survey:"
vant -l survey | tee "$work/link.lis"
echo "kept in build/examples/: the sources, the modules (.vei), survey.vex, compile.lis and link.lis"
