#!/usr/bin/env bash
# Checks that the subsystem libraries depend downwards only.
#
# Usage: check_layering.sh SRC_DIR LIB_DIR LAYER...
# The layers come bottom-up; a layer is one subsystem or several siblings joined by
# commas ("compiler,linker"). Subsystem NAME is the folder SRC_DIR/NAME and the library
# LIB_DIR/libvelt_NAME.a. A subsystem may use what it defines itself and what the layers
# below it define, never a sibling or a layer above:
#   - no library leaves undefined a symbol that only libraries of its own layer or of
#     a higher one define;
#   - no file of a subsystem includes a header of a sibling or of a higher layer.
# Every breach is printed; the exit status is 1 when there is one.
set -euo pipefail

src_dir=$1
lib_dir=$2
shift 2

declare -A level
names=()
n=0
for layer in "$@"; do
  IFS=, read -r -a members <<<"$layer"
  for name in "${members[@]}"; do
    level[$name]=$n
    names+=("$name")
  done
  n=$((n + 1))
done

breaches=0

# Symbols: "library level symbol U|D" for every external symbol of every library.
symbols=$(
  for name in "${names[@]}"; do
    library="$lib_dir/libvelt_$name.a"
    if [ ! -f "$library" ]; then
      echo "layering: no library $library" >&2
      exit 2
    fi
    nm -P -g "$library" | awk -v lib="$name" -v lvl="${level[$name]}" '
      NF >= 2 && $1 !~ /:$/ { print lib, lvl, $1, ($2 == "U" || $2 == "w") ? "U" : "D" }'
  done
)
symbol_breaches=$(awk '
  $4 == "D" { defined[$3 " " $1] = 1; if (!($3 in lowest) || $2 < lowest[$3]) lowest[$3] = $2 }
  $4 == "U" { used[NR] = $0 }
  END {
    for (k in used) {
      split(used[k], f, " ")
      if (((f[3] " " f[1]) in defined) || !(f[3] in lowest)) continue
      if (lowest[f[3]] >= f[2]) print "velt_" f[1] " uses " f[3] ", defined only beside or above it"
    }
  }' <<<"$symbols" | sort -u)
if [ -n "$symbol_breaches" ]; then
  echo "$symbol_breaches"
  breaches=1
fi

# Includes: every "NAME/..." include of a file below SRC_DIR/SUBSYSTEM.
for name in "${names[@]}"; do
  while IFS=: read -r file line target; do
    included=${target%%/*}
    [ "$included" = "$name" ] && continue
    [ -n "${level[$included]+set}" ] || continue
    if [ "${level[$included]}" -ge "${level[$name]}" ]; then
      echo "${file#"$src_dir"/}:$line includes $target, a header beside or above $name"
      breaches=1
    fi
  done < <(grep -rnoE '^#include "[^"]+"' "$src_dir/$name" --include='*.h' --include='*.cpp' |
           sed -E 's/#include "([^"]+)"/\1/')
done

exit $breaches
