#!/usr/bin/env bash
# Builds the Debian package of the toolchain from the default build (build/velt_*.deb) and
# checks it: every dependency it declares is met on this machine, it holds the programs,
# the definitions file and the manual pages, and it installs and removes cleanly in a
# private dpkg root, where the installed vant compiles and links the example set with an
# empty environment.
#
# With --system the same install check runs on this machine itself: dpkg -i, the
# installed programs from /usr/bin, dpkg -r, and nothing of the package left behind
# (needs root; an installed velt package is replaced and then removed).
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
mode="${1:-}"

bash scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)"
rm -f build/velt_*.deb
(cd build && cpack -G DEB >/dev/null)
deb="$(ls build/velt_*.deb)"
echo "package: $deb"

fail() { echo "package: $*" >&2; exit 1; }

# Depends: a comma-separated list of "name (op version)"; each must be installed and new
# enough here.
depends="$(dpkg-deb -f "$deb" Depends)"
[ -n "$depends" ] || fail "no Depends"
IFS=',' read -ra dependencies <<<"$depends"
for dependency in "${dependencies[@]}"; do
  read -r name op version <<<"$(echo "$dependency" | tr -d '()')"
  installed="$(dpkg-query -W -f='${Version}' "$name" 2>/dev/null)" || fail "depends on $name, which is not installed"
  if [ -n "${op:-}" ]; then
    dpkg --compare-versions "$installed" "$op" "$version" || fail "$name $installed does not meet $op $version"
  fi
done
echo "package: Depends: $depends"

contents="$(dpkg-deb -c "$deb")"
for file in usr/bin/vant usr/bin/tolma usr/bin/velt_definitions usr/share/velt/08.kof \
            usr/share/doc/velt/user-guide.md usr/share/man/man1/vant.1.gz usr/share/man/man1/tolma.1.gz \
            usr/share/man/man1/velt_definitions.1.gz; do
  grep -q " \./$file\$" <<<"$contents" || fail "lacks /$file"
done

# Installs with dpkg (extra options, such as a private root, first), runs the installed vant
# from bin_dir on the installed example set in a scratch directory, then removes the package;
# every file of the package must be gone.
install_check() {
  local top="$1" bin_dir="$2"
  shift 2
  local said
  said="$(dpkg "$@" -i "$deb" 2>&1)" || fail "dpkg -i failed: $said"
  local work
  work="$(mktemp -d)"
  local examples="$top/usr/share/doc/velt/examples"
  cp "$examples/survey.lst" "$examples/survey.ves" "$examples/measure.ves" "$examples/title.ves" "$work/"
  local listing
  listing="$(cd "$work" && env -i PATH="$bin_dir" vant -c -list survey.lst && env -i PATH="$bin_dir" vant -l survey)"
  rm -rf "$work"
  grep -q "\*\*\* 3 VELT PROGRAMS COMPILED WITHOUT ERROR" <<<"$listing" &&
    grep -q "\*\*\* 1 VELT PROGRAM LINKED WITHOUT ERROR" <<<"$listing" ||
    fail "the installed vant did not compile and link the example set:
$listing"
  said="$(dpkg "$@" -r velt 2>&1)" || fail "dpkg -r failed: $said"
  while read -r path; do
    [ -z "$path" ] || [ -d "$top/$path" ] || [ ! -e "$top/$path" ] || fail "dpkg -r left $path"
  done < <(awk '{print $6}' <<<"$contents" | sed 's|^\./||')
  for directory in usr/share/velt usr/share/doc/velt; do
    [ ! -e "$top/$directory" ] || fail "dpkg -r left /$directory"
  done
}

private="$(mktemp -d)"
trap 'rm -rf "$private"' EXIT
mkdir -p "$private/var/lib/dpkg/updates" "$private/var/lib/dpkg/info"
touch "$private/var/lib/dpkg/status"
# The private root has no libraries registered: the dependencies were checked above.
install_check "$private" "$private/usr/bin" --root="$private" --force-depends --force-not-root
echo "package: installs and removes cleanly (private dpkg root)"

if [ "$mode" = "--system" ]; then
  install_check "" /usr/bin
  echo "package: installs and removes cleanly on this machine (dpkg -i, dpkg -r)"
fi
echo "package: $root/$deb"
