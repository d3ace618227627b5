#!/usr/bin/env bash
# Builds the Debian package of the toolchain (build-package/velt_*.deb) from a build tree
# of its own, configured as a package is: without the build tree's fallback files and
# without tests. Checks that the programs hold no path of the source or build tree, that a
# second build of the same sources in another directory gives the same programs, that
# every dependency the package declares is met on this machine, that it holds the
# programs, the definitions file and the manual pages, and that it installs and removes
# cleanly in a private dpkg root, where the installed vant compiles and links the example
# set with an empty environment.
#
# With --system the same install check runs on this machine itself: dpkg -i, the
# installed programs from /usr/bin, dpkg -r, and nothing of the package left behind
# (needs root; an installed velt package is replaced and then removed).
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
mode="${1:-}"

fail() { echo "package: $*" >&2; exit 1; }

programs=(apps/vant/vant apps/tolma/tolma lang/velt_definitions lang/08.kof)
# Configures and builds the programs of the sources in $1 in the build tree $2.
build_package_tree() {
  cmake -S "$1" -B "$2" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELT_WERROR=ON -DVELT_BUILD_TREE_FILES=OFF \
        -DBUILD_TESTING=OFF -DVELT_BENCH=OFF >/dev/null
  cmake --build "$2" -j "$(nproc)"
}

bash scripts/setup.sh
build_package_tree "$root" build-package
for program in "${programs[@]}"; do
  ! grep -q -a -F -e "$root/" "build-package/$program" || fail "$program holds a path of $root"
done
echo "package: the programs hold no path of the source or build tree"

# The same sources (as the working tree has them) copied elsewhere and built there.
second="$(mktemp -d)"
trap 'rm -rf "$second"' EXIT
git ls-files -z --cached --others --exclude-standard | tar --null -T - -cf - | tar -xf - -C "$second"
build_package_tree "$second" "$second/build-package" >/dev/null
for program in "${programs[@]}"; do
  cmp -s "build-package/$program" "$second/build-package/$program" ||
    fail "$program differs when built in another directory"
done
rm -rf "$second"
echo "package: a build in another directory gives the same programs"

rm -f build-package/velt_*.deb
(cd build-package && cpack -G DEB >/dev/null)
deb="$(ls build-package/velt_*.deb)"
echo "package: $deb"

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
