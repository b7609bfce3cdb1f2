#!/usr/bin/env bash
# Builds the core (model, calculation, report layout) and its tests with
# AddressSanitizer and UndefinedBehaviorSanitizer in build-asan and runs them;
# leaks are reported too. Any finding fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc)
# GCC 12 warns falsely inside <functional> under ASan, so no -Werror here: the
# ordinary build keeps the code warning-free.
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVELL_ASAN=ON \
  -DKORVELL_BUILD_UI=OFF -DKORVELL_BUILD_REPORT_OFFICE=OFF -DKORVELL_BUILD_BENCH=OFF \
  -DKORVELL_WERROR=OFF -DCMAKE_CXX_FLAGS=-Wno-maybe-uninitialized >/dev/null
cmake --build build-asan -j"$jobs"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
LC_ALL=ru_RU.UTF-8 LANG=ru_RU.UTF-8 ctest --test-dir build-asan --output-on-failure -j"$jobs"
