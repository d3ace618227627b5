#!/usr/bin/env bash
# Every test of the build tree in $1 has a short name that says which case it is and stays
# the same from build to build: no print of a test parameter (gtest's byte dumps hold
# pointer values), nothing longer than a result line can show.
set -euo pipefail
longest=100
names="$(ctest --test-dir "$1" -N | sed -n 's/^ *Test *#[0-9]*: //p')"
[ -n "$names" ] || { echo "no tests listed in $1"; exit 1; }
bad="$(awk -v longest="$longest" 'length($0) > longest || /GetParam|TypeParam|-byte object/' <<<"$names")"
[ -z "$bad" ] || { echo "test names too long or holding a parameter's print:"; echo "$bad"; exit 1; }
