#!/usr/bin/env bash
# Builds a fuzz target with clang and libFuzzer and runs a fuzz session on a
# working copy of its corpus. See docs/FUZZING.md.
#   scripts/fuzz-dxf.sh [SECONDS] [JOBS]     (default 600 s, 2 jobs; the DXF reader)
#   FUZZ_TARGET=fuzz_dxf_geom scripts/fuzz-dxf.sh ...   (the DXF geometry services)
#   FUZZ_TARGET=fuzz_clip scripts/fuzz-dxf.sh ...       (the clipboard reader and paste)
#   FUZZ_TARGET=fuzz_hpgl scripts/fuzz-dxf.sh ...       (the HPGL reader and PLT writer)
#   FUZZ_TARGET=fuzz_gcode / fuzz_lcc scripts/fuzz-dxf.sh ...  (the G-code and LCC readers)
# Needs: apt-get install clang libclang-rt-14-dev
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_TOTAL=${1:-600}
JOBS=${2:-2}
BUILD=${FUZZ_BUILD_DIR:-build-fuzz}
TARGET=${FUZZ_TARGET:-fuzz_dxf_reader}
# The committed corpora a target starts from, and its dictionary if any.
DICT=""
case "$TARGET" in
  fuzz_dxf_reader) CORPORA="fuzz/corpus/dxf" ;;
  fuzz_dxf_geom) CORPORA="fuzz/corpus/dxf fuzz/corpus/dxf_geom" ;;
  fuzz_clip) CORPORA="fuzz/corpus/clip"; DICT="fuzz/clip.dict" ;;
  fuzz_hpgl) CORPORA="fuzz/corpus/hpgl"; DICT="fuzz/hpgl.dict" ;;
  fuzz_gcode) CORPORA="fuzz/corpus/gcode" ;;
  fuzz_lcc) CORPORA="fuzz/corpus/lcc" ;;
  *) echo "unknown fuzz target: $TARGET (fuzz_dxf_reader, fuzz_dxf_geom, fuzz_clip, fuzz_hpgl, fuzz_gcode, fuzz_lcc)" >&2; exit 1 ;;
esac
if [ "$TARGET" = fuzz_dxf_reader ]; then WORK=${FUZZ_WORK_DIR:-$BUILD/work}; else WORK=${FUZZ_WORK_DIR:-$BUILD/work-$TARGET}; fi
CC=clang CXX=clang++ cmake -S fuzz -B "$BUILD" -G Ninja >/dev/null
cmake --build "$BUILD" -j "$JOBS" --target "$TARGET"
BIN="$(cd "$BUILD" && pwd)/$TARGET"
mkdir -p "$WORK/corpus" "$WORK/artifacts"
for c in $CORPORA; do cp -n "$c"/* "$WORK/corpus/" 2>/dev/null || true; done
DICT_ARG=()
if [ -n "$DICT" ]; then DICT_ARG=(-dict="$(pwd)/$DICT"); fi
cd "$WORK"
"$BIN" corpus -max_total_time="$SECONDS_TOTAL" -max_len=65536 -timeout=10 \
  -rss_limit_mb=2048 -jobs="$JOBS" -workers="$JOBS" -artifact_prefix=artifacts/ -print_final_stats=1 "${DICT_ARG[@]}"
ls artifacts
