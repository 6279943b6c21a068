#!/usr/bin/env bash
# Configures and builds everything (program, probe, tests, benchmarks) in
# ./build. BUILD_DIR, BUILD_TYPE, JOBS, VM_SANITIZE (address, thread or
# empty) and VM_BUILD_BENCH (ON/OFF) may be set from outside.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
BUILD_TYPE=${BUILD_TYPE:-Release}
JOBS=${JOBS:-$(nproc)}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE="$BUILD_TYPE" \
  -DVM_SANITIZE="${VM_SANITIZE:-}" -DVM_BUILD_BENCH="${VM_BUILD_BENCH:-ON}" >/dev/null
cmake --build "$BUILD_DIR" -j "$JOBS"
