#!/usr/bin/env bash
# Installs what is missing, builds everything the tests need and runs all
# tests: first the Release build (./build) with the check of its sources
# compiled in batches (target check_batches), then a compile of the fuzz
# targets with clang (./build-fuzz-check; VM_FUZZ_BUILD=0 skips it), then the
# whole suite again built with AddressSanitizer and UndefinedBehaviorSanitizer
# (./build-asan; VM_ASAN=0 skips it). JOBS sets the parallel jobs of both. The benchmarks are
# not built here (scripts/build.sh builds them; VM_BUILD_BENCH=ON adds them).
# The sanitizer build uses g++ unless ASAN_CXX names another compiler: clang
# with this libstdc++ cannot compile the PDF library's JSON header in C++20.
set -euo pipefail
cd "$(dirname "$0")/.."
JOBS=${JOBS:-$(nproc)}
export JOBS
scripts/install-deps.sh

# phase NAME COMMAND...: runs the command; with VM_BUILD_TIMES=DIR (see
# scripts/build.sh) its CPU and clock time go into DIR/phases.txt.
phase() {
  local name=$1
  shift
  if [ -n "${VM_BUILD_TIMES:-}" ]; then
    TIMEFORMAT="$name %U %S %R"
    { time "$@" 2>&4; } 4>&2 2>>"$VM_BUILD_TIMES/phases.txt"
  else
    "$@"
  fi
}

VM_BUILD_BENCH=${VM_BUILD_BENCH:-OFF} scripts/build.sh
# The sources compiled in batches compiled once more each alone, and no
# file-local name of one that a batch could confuse with another's
# (cmake/Speed.cmake, scripts/check_batches.py).
phase "check-batches ${BUILD_DIR:-build}" cmake --build "${BUILD_DIR:-build}" -j "$JOBS" --target check_batches
phase "tests ${BUILD_DIR:-build}" ctest --test-dir "${BUILD_DIR:-build}" --output-on-failure -j "$JOBS"

# The fuzz targets compiled with clang (not run; their corpora ran above as
# tests), so that a source clang refuses fails here and not at the next
# fuzzing session. VM_FUZZ_BUILD=0 skips it.
if [ "${VM_FUZZ_BUILD:-1}" != 0 ]; then
  phase "build build-fuzz-check" scripts/build-fuzz.sh
fi

if [ "${VM_ASAN:-1}" != 0 ]; then
  # Any report fails its test: ASan and UBSan stop the process with an error
  # code (UBSan is built not to recover); leaks are reported at exit.
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
  export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/scripts/lsan.supp:print_suppressions=0}
  export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
  asan_cxx=${ASAN_CXX:-$(command -v c++)}
  # A build folder keeps the compiler it was configured with.
  CXX=$asan_cxx BUILD_DIR=${ASAN_BUILD_DIR:-build-asan} BUILD_TYPE=RelWithDebInfo VM_SANITIZE=address \
    VM_BUILD_BENCH=OFF scripts/build.sh
  # The crash-handling tests run in the Release suite only: the sanitizers
  # own the fault signals, and this build's line tables turn throw sites
  # into file:line keys, where the tests expect the Release build's
  # function+offset keys.
  phase "tests ${ASAN_BUILD_DIR:-build-asan}" ctest --test-dir "${ASAN_BUILD_DIR:-build-asan}" --output-on-failure \
    -j "$JOBS" -E '^(Crash|CrashInject|QtLog)\.'

fi
