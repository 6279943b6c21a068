#!/usr/bin/env bash
# Installs what is missing, builds everything and starts the program. Without
# arguments it opens the example drawing examples/plate.dxf; any arguments
# are handed to the program instead (its first one is a drawing to open).
# Without a display the program says so in one line.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
BUILD_DIR=${BUILD_DIR:-build}
if [ $# -eq 0 ]; then
  set -- examples/plate.dxf
fi
exec "$BUILD_DIR/app/vellomar" "$@"
