#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: once in a normal build, once under
# AddressSanitizer and UndefinedBehaviorSanitizer (the player-level runs too), and the fuzzers for a
# bounded time. Compiler warnings are errors here, as the project's own check.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh
ensure_packages
jobs=$(nproc)

echo "== build"
build_tree build -DZAKURIMO_WERROR=ON
echo "== tests"
ctest --test-dir build -j "$jobs" --output-on-failure

echo "== build with AddressSanitizer and UndefinedBehaviorSanitizer"
build_tree build-asan -DZAKURIMO_SANITIZE=ON -DZAKURIMO_WERROR=ON
echo "== tests under the sanitizers"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  LSAN_OPTIONS="suppressions=$PWD/tests/sanitizers/lsan.supp:print_suppressions=0" \
  ctest --test-dir build-asan -j "$jobs" --output-on-failure

echo "== fuzzers"
build_tree build-fuzz -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DZAKURIMO_FUZZ=ON -DZAKURIMO_WERROR=ON
ctest --test-dir build-fuzz -j "$jobs" --output-on-failure -L fuzz
