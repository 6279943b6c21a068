#!/usr/bin/env bash
# Compiles every fuzz target with clang (fuzz/CMakeLists.txt) into
# ./build-fuzz without running any of them: the check that the fuzz build
# still compiles, which scripts/test.sh runs so that a source clang refuses
# is seen at once, not at the next fuzzing session. JOBS sets the parallel
# jobs; FUZZ_BUILD_DIR another folder; FUZZ_OPT the optimisation (default
# -O0 here, the quickest compile; scripts/fuzz-dxf.sh builds its own
# folder at -O1 for real sessions).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${FUZZ_BUILD_DIR:-build-fuzz-check}
JOBS=${JOBS:-$(nproc)}
launcher=()
if command -v ccache >/dev/null 2>&1; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
CC=clang CXX=clang++ cmake -S fuzz -B "$BUILD" -G Ninja -DFUZZ_OPT="${FUZZ_OPT:--O0}" "${launcher[@]}" >/dev/null
cmake --build "$BUILD" -j "$JOBS"
