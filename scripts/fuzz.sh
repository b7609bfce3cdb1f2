#!/usr/bin/env bash
# Fuzzes the library readers with libFuzzer (clang, with ASan and UBSan).
#
#   scripts/fuzz.sh [seconds per target] [targets...]
#
# Targets: material, norm, receipt (each reader through a storage loading the
# input as its file), trio (materials, norms and receipts separated by NUL
# bytes) and cut (the trio as saved, each library then cut at every byte: it
# must load whole or keep a copy). Every input is loaded, checked, saved, loaded, checked and saved
# again; the two saves must be the same bytes. The test command runs each target
# for 20 seconds; the longer run is e.g. `scripts/fuzz.sh 1800`. Targets run side
# by side, as many at a time as there are cores.
#
# New inputs gather in build-fuzz/corpus/<target> (the seeds in tests/fuzz/corpus
# are only read); a failing input is written to build-fuzz/findings/ and the
# script ends with an error after printing how to replay it.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/build_jobs.sh

seconds=${1:-600}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(material norm receipt trio cut)

CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVELL_FUZZ=ON \
  -DKORVELL_ASAN=ON -DKORVELL_BUILD_UI=OFF -DKORVELL_BUILD_REPORT_OFFICE=OFF -DKORVELL_BUILD_BENCH=OFF \
  >/dev/null
cmake --build build-fuzz -j"$(build_jobs)" --target "${targets[@]/#/fuzz_}"

mkdir -p build-fuzz/findings build-fuzz/logs
# The storages write and rename files on every input: a memory file system keeps that quick.
scratch=$(mktemp -d "$( [ -w /dev/shm ] && echo /dev/shm || echo "${TMPDIR:-/tmp}")/korvell-fuzz.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

run_target() {
  local target=$1 seconds=$2 scratch=$3
  mkdir -p "build-fuzz/corpus/$target"
  # Each target a folder of its own, so none of them empties another's.
  mkdir -p "$scratch/$target"
  if TMPDIR="$scratch/$target" ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1 \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "build-fuzz/tests/fuzz/fuzz_$target" -max_total_time="$seconds" -max_len=8192 -timeout=10 \
      -print_final_stats=1 -dict=tests/fuzz/library.dict \
      -artifact_prefix="build-fuzz/findings/$target-" \
      "build-fuzz/corpus/$target" "tests/fuzz/corpus/${target/#cut/trio}" >"build-fuzz/logs/$target.log" 2>&1; then
    echo "$target: $(grep -o 'number_of_executed_units: *[0-9]*' "build-fuzz/logs/$target.log" | grep -o '[0-9]*$') executions," \
      "$(find "build-fuzz/corpus/$target" -type f | wc -l) inputs in its corpus, nothing found"
  else
    echo "$target: FAILED, see build-fuzz/logs/$target.log"
    grep -E 'broken property|ERROR: |SUMMARY: |Test unit written' "build-fuzz/logs/$target.log" | head -5
    echo "  replay: build-fuzz/tests/fuzz/fuzz_$target build-fuzz/findings/$target-*"
    return 1
  fi
}
export -f run_target

printf '%s\n' "${targets[@]}" |
  xargs -P "$(nproc)" -I{} bash -c 'run_target "$@"' _ {} "$seconds" "$scratch"
