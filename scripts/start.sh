#!/usr/bin/env bash
# Installs what is missing, builds the program alone (its libraries and the
# entry point; scripts/test.sh builds the tests, scripts/build.sh everything)
# and starts it. Without arguments it opens the example drawing
# examples/plate.dxf; any arguments are handed to the program instead (its
# first one is a drawing to open).
# Without a display the program says so in one line.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
VM_BUILD_TARGET=vellomar VM_BUILD_BENCH=${VM_BUILD_BENCH:-OFF} scripts/build.sh
BUILD_DIR=${BUILD_DIR:-build}
if [ $# -eq 0 ]; then
  set -- examples/plate.dxf
fi
exec "$BUILD_DIR/app/vellomar" "$@"
