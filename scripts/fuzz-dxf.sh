#!/usr/bin/env bash
# Builds the DXF fuzz target with clang and libFuzzer and runs a fuzz session
# on a working copy of the corpus. See docs/FUZZING.md.
#   scripts/fuzz-dxf.sh [SECONDS] [JOBS]     (default 600 s, 2 jobs)
#   FUZZ_TARGET=fuzz_dxf_geom scripts/fuzz-dxf.sh ...   (the geometry services)
# Needs: apt-get install clang libclang-rt-14-dev
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_TOTAL=${1:-600}
JOBS=${2:-2}
BUILD=${FUZZ_BUILD_DIR:-build-fuzz}
TARGET=${FUZZ_TARGET:-fuzz_dxf_reader}
if [ "$TARGET" = fuzz_dxf_reader ]; then WORK=${FUZZ_WORK_DIR:-$BUILD/work}; else WORK=${FUZZ_WORK_DIR:-$BUILD/work-$TARGET}; fi
CC=clang CXX=clang++ cmake -S fuzz -B "$BUILD" -G Ninja >/dev/null
cmake --build "$BUILD" -j "$JOBS"
BIN="$(cd "$BUILD" && pwd)/$TARGET"
mkdir -p "$WORK/corpus" "$WORK/artifacts"
cp -n fuzz/corpus/dxf/* "$WORK/corpus/" 2>/dev/null || true
if [ "$TARGET" = fuzz_dxf_geom ]; then cp -n fuzz/corpus/dxf_geom/* "$WORK/corpus/" 2>/dev/null || true; fi
cd "$WORK"
"$BIN" corpus -max_total_time="$SECONDS_TOTAL" -max_len=65536 -timeout=10 \
  -rss_limit_mb=2048 -jobs="$JOBS" -workers="$JOBS" -artifact_prefix=artifacts/ -print_final_stats=1
ls artifacts
