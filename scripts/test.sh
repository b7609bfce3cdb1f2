#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

. scripts/build_jobs.sh
jobs=$(nproc)
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVELL_WERROR=ON >/dev/null
cmake --build build -j"$(build_jobs)"

# Two copies of the program on one folder: the second must leave the libraries
# alone, and of two started together one gets all three libraries. Then the
# program in a folder whose name is not UTF-8.
scripts/two_copies.sh build/src/app/korvell
scripts/odd_folder.sh build/src/app/korvell
# The screenshot tool runs with only what install-deps.sh installed.
shot="$(mktemp -d)"
tools/screenshot.sh "$shot/korvell.png" build >/dev/null
test -s "$shot/korvell.png"
rm -rf "$shot"

# Everything but the benchmarks and all its tests under AddressSanitizer and UBSan
# (leaks too), then each fuzz target of the library readers for 20 seconds;
# scripts/fuzz.sh alone is the longer run.
scripts/sanitize.sh
scripts/fuzz.sh 20

# The solver's scalar kernels, which no build of this machine runs, against the
# plain transcription bit for bit; only the calc tests are built for it.
cmake -S . -B build-scalar -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVELL_WERROR=ON \
  -DKORVELL_SCALAR_SOLVER=ON -DKORVELL_BUILD_UI=OFF -DKORVELL_BUILD_REPORT_OFFICE=OFF \
  -DKORVELL_BUILD_BENCH=OFF >/dev/null
cmake --build build-scalar -j"$(build_jobs)" --target calc_tests
build-scalar/tests/calc/calc_tests --gtest_filter='SolverAgainstPlainMethod.*'

# The core under C, then everything under a Russian locale, where a stray
# locale-dependent conversion shows.
LC_ALL=C LANG=C ctest --test-dir build --output-on-failure -j"$jobs" -L core
LC_ALL=ru_RU.UTF-8 LANG=ru_RU.UTF-8 ctest --test-dir build --output-on-failure -j"$jobs"
