#!/usr/bin/env bash
# Builds Zembra and runs every test: the unit and end-to-end tests, the unit
# tests and part of the end-to-end tests again under AddressSanitizer and
# UndefinedBehaviorSanitizer, the fuzz
# targets for a bounded time, and the support library's tests built for
# Windows and run under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

tools/deps.sh test

# Tests are switched on explicitly: build/ is shared with tools/run.sh, which
# switches them off, and a cache without tests must not pass as a green run
# (--no-tests=error makes ctest fail when it finds none).
echo "== Build and test (warnings are errors)"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEMBRA_BUILD_TESTS=ON -DZEMBRA_WERROR=ON >/dev/null
cmake --build build -j"$jobs"
# The end-to-end tests each run a display, a web engine and typing against
# time bounds: more than a few side by side starve each other's bounds.
e2e_jobs=$(( jobs < 6 ? jobs : 6 ))
ctest --test-dir build --output-on-failure --no-tests=error -j"$jobs" -LE e2e
ctest --test-dir build --output-on-failure --no-tests=error -j"$e2e_jobs" -L e2e

echo "== Unit tests under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DZEMBRA_BUILD_TESTS=ON -DZEMBRA_SANITIZE=ON \
  -DZEMBRA_WERROR=ON >/dev/null
cmake --build build-sanitize -j"$jobs"
# Full stacks for every allocation, so that leaks are told apart by who made
# them: the desktop libraries' own lifetime caches are suppressed by name.
ASAN_OPTIONS=halt_on_error=1:abort_on_error=0:detect_leaks=1:fast_unwind_on_malloc=0 \
LSAN_OPTIONS=suppressions="$PWD/tests/lsan.supp":print_suppressions=0 \
UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  ctest --test-dir build-sanitize --output-on-failure --no-tests=error -j"$jobs" -LE e2e

echo "== The program under AddressSanitizer and UndefinedBehaviorSanitizer: dialog, host, hand-over, history, launch"
# The end-to-end tests labelled sanitized, against the sanitized zembra,
# zembra-start and zembra-ask; their sanitizer options come with the tests.
# One at a time: each runs an instrumented program and a web process, and
# two of them side by side starve each other's typing of its time bounds.
ctest --test-dir build-sanitize -L sanitized --output-on-failure --no-tests=error -j1

echo "== Fuzz targets (clang, libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer)"
cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DZEMBRA_FUZZ=ON -DZEMBRA_WERROR=ON >/dev/null
cmake --build build-fuzz -j"$jobs"
# Each target runs for a bounded time (ZEMBRA_FUZZ_SECONDS); a crash, a leak
# or a broken property fails the test and leaves the input in build-fuzz.
ctest --test-dir build-fuzz -L fuzz --output-on-failure --no-tests=error -j"$jobs"

if [ -x tools/windows-tests.sh ]; then
  echo "== Support library built for Windows, run under Wine"
  tools/windows-tests.sh
fi

echo "== Debian package: built, lintian, installed with dpkg, run, purged"
tools/package-test.sh
