#!/usr/bin/env bash
# Installs what is missing, builds everything and runs all tests: first the
# Release build (./build), then the whole suite again built with
# AddressSanitizer and UndefinedBehaviorSanitizer (./build-asan, without the
# benchmarks; VM_ASAN=0 skips it). JOBS sets the parallel jobs of both.
set -euo pipefail
cd "$(dirname "$0")/.."
JOBS=${JOBS:-$(nproc)}
export JOBS
scripts/install-deps.sh

scripts/build.sh
ctest --test-dir "${BUILD_DIR:-build}" --output-on-failure -j "$JOBS"

if [ "${VM_ASAN:-1}" != 0 ]; then
  # Any report fails its test: ASan and UBSan stop the process with an error
  # code (UBSan is built not to recover); leaks are reported at exit.
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
  export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/scripts/lsan.supp:print_suppressions=0}
  export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
  BUILD_DIR=${ASAN_BUILD_DIR:-build-asan} BUILD_TYPE=RelWithDebInfo VM_SANITIZE=address VM_BUILD_BENCH=OFF \
    scripts/build.sh
  # The crash-handling tests run in the Release suite only: the sanitizers
  # own the fault signals, and this build's line tables turn throw sites
  # into file:line keys, where the tests expect the Release build's
  # function+offset keys.
  ctest --test-dir "${ASAN_BUILD_DIR:-build-asan}" --output-on-failure -j "$JOBS" \
    -E '^(Crash|CrashInject|QtLog)\.'

fi
