#!/usr/bin/env bash
# Configures and builds everything (program, probe, tests, benchmarks) in
# ./build. BUILD_DIR, BUILD_TYPE, JOBS, VM_SANITIZE (address, thread or
# empty) and VM_BUILD_BENCH (ON/OFF) may be set from outside; so may CXX for
# a build folder's first configure. VM_BUILD_TARGET names the one target to
# build (with what it links) instead of everything.
#
# VM_BUILD_TIMES=DIR records what the build costs: every compile and link
# through scripts/timed-tool into DIR/<build folder>.times (the compiler
# cache is left out, so the build is cold), and the CPU and clock time of the
# whole build in DIR/phases.txt; scripts/build-times.py sums them up.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
BUILD_TYPE=${BUILD_TYPE:-Release}
JOBS=${JOBS:-$(nproc)}
targets=()
if [ -n "${VM_BUILD_TARGET:-}" ]; then
  targets=(--target "$VM_BUILD_TARGET")
fi
extra=()
if [ -n "${VM_BUILD_TIMES:-}" ]; then
  mkdir -p "$VM_BUILD_TIMES"
  log="$(cd "$VM_BUILD_TIMES" && pwd)/$(basename "$BUILD_DIR").times"
  extra=("-DCMAKE_CXX_COMPILER_LAUNCHER=$PWD/scripts/timed-tool;$log"
         "-DCMAKE_CXX_LINKER_LAUNCHER=$PWD/scripts/timed-tool;$log")
fi
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE="$BUILD_TYPE" \
  -DVM_SANITIZE="${VM_SANITIZE:-}" -DVM_BUILD_BENCH="${VM_BUILD_BENCH:-ON}" "${extra[@]}" >/dev/null
if [ -n "${VM_BUILD_TIMES:-}" ]; then
  TIMEFORMAT="build $(basename "$BUILD_DIR") %U %S %R"
  { time cmake --build "$BUILD_DIR" -j "$JOBS" "${targets[@]}" 2>&4; } 4>&2 2>>"$VM_BUILD_TIMES/phases.txt"
else
  cmake --build "$BUILD_DIR" -j "$JOBS" "${targets[@]}"
fi
