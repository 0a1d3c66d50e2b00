#!/usr/bin/env bash
# Installs what is missing, builds and runs every test.
#   ./test.sh              the whole program and its tests (Qt tests on the offscreen platform)
#   ./test.sh --sanitize   every test once more, the Qt view's included, built with AddressSanitizer
#                          and UBSan (float-cast-overflow too)
set -euo pipefail
cd "$(dirname "$0")"
./tools/ensure-packages.sh
jobs=$(nproc)
if [ "${1:-}" = "--sanitize" ]; then
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKURVEX_SANITIZE=ON -DKURVEX_BENCH=OFF >/dev/null
  cmake --build build-asan -j "$jobs"
  # Leaks inside the system's font and display libraries are theirs, not ours.
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
  export LSAN_OPTIONS="suppressions=$PWD/tests/support/lsan-suppressions.txt:print_suppressions=0"
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  QT_QPA_PLATFORM=offscreen ctest --test-dir build-asan --output-on-failure -j "$jobs"
else
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build build -j "$jobs"
  QT_QPA_PLATFORM=offscreen ctest --test-dir build --output-on-failure -j "$jobs"
fi
