#!/usr/bin/env bash
# Builds everything but the benchmarks with AddressSanitizer and
# UndefinedBehaviorSanitizer in build-asan — the core, the window layer and the
# program, the office driver — and runs every test there: the core, the window
# tests offscreen and the office tests against a headless LibreOffice. Leaks are
# reported too. Any finding fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."

. scripts/build_jobs.sh
jobs=$(nproc)
# GCC 12 warns falsely inside <functional> under ASan, so no -Werror here: the
# ordinary build keeps the code warning-free. UBSan's vptr check is left out of
# the code that talks UNO only (korvell_uno in src/office/CMakeLists.txt).
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVELL_ASAN=ON \
  -DKORVELL_BUILD_UI=ON -DKORVELL_BUILD_REPORT_OFFICE=ON -DKORVELL_BUILD_BENCH=OFF \
  -DKORVELL_WERROR=OFF -DCMAKE_CXX_FLAGS=-Wno-maybe-uninitialized >/dev/null
cmake --build build-asan -j"$(build_jobs)"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# Leaks of the libraries we load but do not own (LibreOffice's UNO runtime), named there.
export LSAN_OPTIONS=suppressions=$PWD/tests/sanitizer/lsan.supp
LC_ALL=ru_RU.UTF-8 LANG=ru_RU.UTF-8 ctest --test-dir build-asan --output-on-failure -j"$jobs"
