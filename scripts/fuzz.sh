#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ (preset "fuzz", clang, build-fuzz/) and runs them
# side by side, one process (one core) each, for SECONDS (default 60):
#   bash scripts/fuzz.sh [SECONDS] [TARGET...]      (targets: the folders of fuzz/; default all)
# Each target starts from its checked-in seeds (fuzz/TARGET/corpus, never written) and
# from what earlier runs kept; inputs that reach new code are kept in build-fuzz/corpus/TARGET,
# crashing inputs go to build-fuzz/crashes/TARGET, the fuzzer's output to
# build-fuzz/logs/TARGET.log. Extra libFuzzer flags may come in FUZZ_FLAGS (for long runs,
# "-fork=1 -ignore_crashes=1 -ignore_ooms=1 -ignore_timeouts=1" goes on after a finding).
# Exit status 1 when a target crashed (or failed to run): the end of its log is shown.
# Run a crash again with build-fuzz/fuzz/fuzz_TARGET FILE; once mended, a normal test under
# tests/ reproduces it.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
seconds="${1:-60}"
shift || true
bash scripts/setup.sh fuzz
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)"

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for dir in fuzz/*/corpus; do targets+=("$(basename "$(dirname "$dir")")"); done
fi

# The longest input of each target: a few times its longest seed, well above what the
# language's lines, modules and files need.
max_len() {
  case "$1" in
    definitions|link_modules) echo 8192 ;;
    resolver) echo 300 ;;
    xledit) echo 512 ;;
    *) echo 4096 ;;
  esac
}

out="$root/build-fuzz"
declare -A pids
for target in "${targets[@]}"; do
  mkdir -p "$out/corpus/$target" "$out/crashes/$target" "$out/logs"
  flags=(-max_total_time="$seconds" -max_len="$(max_len "$target")" -rss_limit_mb=1536 -timeout=10
         -print_final_stats=1 -artifact_prefix="$out/crashes/$target/")
  dict="fuzz/$target/$target.dict"
  [ -f "$dict" ] && flags+=(-dict="$root/$dict")
  # shellcheck disable=SC2086
  "$out/fuzz/fuzz_$target" "${flags[@]}" ${FUZZ_FLAGS:-} "$out/corpus/$target" "$root/fuzz/$target/corpus" \
    >"$out/logs/$target.log" 2>&1 &
  pids[$target]=$!
done

failed=0
for target in "${targets[@]}"; do
  if wait "${pids[$target]}"; then
    summary="$(grep -E '^#[0-9]+(:|[[:space:]]+DONE)' "$out/logs/$target.log" | tail -1)"
    echo "fuzz $target: ${summary:-done}"
  else
    failed=1
    echo "fuzz $target: FAILED (log: $out/logs/$target.log, crashes: $out/crashes/$target)"
    tail -40 "$out/logs/$target.log"
  fi
done
exit "$failed"
