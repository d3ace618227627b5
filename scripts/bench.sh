#!/usr/bin/env bash
# Times vant and the services against their peers on this machine: builds a Release tree
# in build-bench/, installs lua5.4 when it is missing, runs the Google Benchmarks (random
# interleaving, medians) and the paired process timings of bench_pair (interleaved runs,
# medians), and prints one table: workload, vant, peer, ratio (vant over peer), and the
# peak memory of the process timings. Not part of the tests.
#
#   bash scripts/bench.sh [RUNS]     RUNS paired runs per process workload (default 11)
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
runs="${1:-11}"

bash scripts/setup.sh
if ! command -v luac5.4 >/dev/null; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "bench: installing lua5.4"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends lua5.4
fi

build="$root/build-bench"
mkdir -p "$build"
if ! { cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF &&
       cmake --build "$build" -j 8; } >"$build/bench-build.log" 2>&1; then
  tail -n 30 "$build/bench-build.log"
  exit 1
fi
source_writer="$build/bench/bench_source"
pair="$build/bench/bench_pair"

# The runs work beside the build, on the disk that holds the tree (a temporary directory
# may be in memory), so that what writing files to a disk costs is in the figures.
work="$(mktemp -d "$build/run.XXXXXX")"
trap 'rm -rf "$work"' EXIT
: >"$work/env.dat"
export PATH="/usr/bin:/bin" HOME="$work" KORA_TMP_DIR="$work" KORA_ENV_FILE="$work/env.dat" \
  KORA_08_FILE="$build/lang/08.kof"
vant="$build/apps/vant/vant"

echo "load before: $(uptime)"
printf '%-44s %13s %13s %7s %12s %12s\n' workload vant peer ratio "vant peak" "peer peak"

# One compile and link of a generated program against one luac run on the same program.
# The statement programs call the sub-program PART, compiled once beforehand. Every run
# after the first replaces the program's module and executable, so these rows include
# the write-out of their data that a replacement waits for before it renames them into
# place (what keeps each whole across a power cut).
compile_pair() {
  local workload="$1" lines="$2" dir="$work/$1-$2"
  mkdir -p "$dir"
  "$source_writer" "$workload" velt "$lines" 1 >"$dir/prog.ves"
  "$source_writer" "$workload" lua "$lines" 1 >"$dir/prog.lua"
  if [ "$workload" = statements ]; then
    printf 'PROC/X, V\nNUMBER/X, V(3)\nX = X + V(1)\nRETURN\n' >"$dir/part.ves"
    (cd "$dir" && "$vant" -c -dev:null part >/dev/null)
  fi
  echo "$vant -c -l -dev:null prog" >"$dir/vant.cmd"
  echo "luac5.4 -o /dev/null prog.lua" >"$dir/luac.cmd"
  "$pair" "$runs" "$workload, $lines lines" "$dir" "$dir/vant.cmd" "$dir" "$dir/luac.cmd"
}
compile_pair assignments 1000
compile_pair assignments 10000
compile_pair assignments 100000
compile_pair statements 10000
compile_pair statements 100000

# 1,000 small programs from one list file: beside 50,000 other files against alone, and
# against 1,000 separate luac runs.
list_dir="$work/list" crowd_dir="$work/crowd"
mkdir -p "$list_dir" "$crowd_dir"
"$source_writer" assignments velt 20 1 1000 "$list_dir"
"$source_writer" assignments lua 20 1 1000 "$list_dir"
(cd "$crowd_dir" && seq -f 'other%05g.dat' 50000 | xargs touch)
cp "$list_dir"/*.ves "$list_dir/programs.lst" "$crowd_dir/"
echo "$vant -c -l -list -dev:null programs.lst" >"$work/list.cmd"
for f in "$list_dir"/p*.lua; do echo "luac5.4 -o /dev/null $(basename "$f")"; done >"$work/luac_each.cmd"
"$pair" "$runs" "list of 1000, 50000 files beside (vs alone)" "$crowd_dir" "$work/list.cmd" \
  "$list_dir" "$work/list.cmd"
"$pair" "$runs" "list of 1000 (vs 1000 luac runs)" "$list_dir" "$work/list.cmd" \
  "$list_dir" "$work/luac_each.cmd"

# Names in upper case, files in lower case, beside many unrelated files, each against the
# same run in a clean directory: the example set's link (50,000 files), a list of 100
# programs named in upper case (50,000 files), the example set compiled and linked
# (300,000 files).
add_unrelated_files() { (cd "$1" && seq -f 'other%06g.dat' "$2" | xargs touch); }
for kind in clean crowd huge; do
  mkdir -p "$work/examples-$kind"
  cp "$root"/examples/*.ves "$root/examples/survey.lst" "$work/examples-$kind/"
done
add_unrelated_files "$work/examples-crowd" 50000
add_unrelated_files "$work/examples-huge" 300000
for kind in clean crowd; do (cd "$work/examples-$kind" && "$vant" -c -list -dev:null survey.lst >/dev/null); done
echo "$vant -l -dev:null survey" >"$work/examples_link.cmd"
"$pair" "$runs" "example set link, 50000 files beside (vs clean)" "$work/examples-crowd" \
  "$work/examples_link.cmd" "$work/examples-clean" "$work/examples_link.cmd"
mkdir -p "$work/upper-clean" "$work/upper-crowd"
"$source_writer" assignments velt 20 1 100 "$work/upper-clean"
tr '[:lower:]' '[:upper:]' <"$work/upper-clean/programs.lst" >"$work/upper-clean/upper.lst"
cp "$work/upper-clean"/*.ves "$work/upper-clean/upper.lst" "$work/upper-crowd/"
add_unrelated_files "$work/upper-crowd" 50000
echo "$vant -c -l -list -dev:null upper.lst" >"$work/upper_list.cmd"
"$pair" "$runs" "list of 100 in upper case, 50000 beside (vs clean)" "$work/upper-crowd" \
  "$work/upper_list.cmd" "$work/upper-clean" "$work/upper_list.cmd"
echo "$vant -c -l -list -dev:null survey.lst" >"$work/examples_build.cmd"
"$pair" "$runs" "example set c+l, 300000 files beside (vs clean)" "$work/examples-huge" \
  "$work/examples_build.cmd" "$work/examples-clean" "$work/examples_build.cmd"

# Start-up: a compile and link of a missing program in an empty directory, 200 times,
# against luac5.4 -v.
empty_dir="$work/empty"
mkdir -p "$empty_dir"
for _ in $(seq 200); do echo "$vant -c -l -dev:null nosuch.ves"; done >"$work/start.cmd"
for _ in $(seq 200); do echo "luac5.4 -v"; done >"$work/luac_v.cmd"
"$pair" "$runs" "start-up, 200 runs" "$empty_dir" "$work/start.cmd" "$empty_dir" "$work/luac_v.cmd"

# Google Benchmarks: each of our routines against the peer in the same program.
google_pair() {
  local program="$1" ours="$2" peer="$3" label="$4"
  awk -F, -v ours="\"${ours}_median\"" -v peer="\"${peer}_median\"" -v label="$label" '
    $1 == ours { a = $3; unit = $5 } $1 == peer { b = $3 }
    END { printf "%-44s %10.3f %-2s %10.3f %-2s %7.2f\n", label, a, unit, b, unit, a / b }' \
    "$work/$program.csv"
}
for program in work_files text_lines channels storage xledit; do
  "$build/bench/bench_$program" --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true \
    --benchmark_report_aggregates_only=true --benchmark_format=csv >"$work/$program.csv" 2>/dev/null
done
google_pair work_files BM_work_file_words BM_vector_words "work file, single words (vs vector)"
google_pair work_files BM_work_file_blocks BM_vector_blocks "work file, 512-word blocks (vs vector)"
google_pair text_lines BM_fm1110_lines BM_fgets_lines "text channel lines (vs fgets)"
google_pair channels BM_channel_read BM_read_syscall "binary channel reads (vs read)"
google_pair storage BM_mixed_sm BM_mixed_malloc "storage, mixed sizes (vs malloc)"
google_pair storage BM_transient_mark_sm BM_transient_mark_malloc "storage, transient marks (vs malloc)"
google_pair xledit BM_xledit_summary BM_snprintf_summary "formatted edit (vs snprintf)"
echo "load after: $(uptime)"
