#!/usr/bin/env bash
# Installs what is missing, builds everything and starts the program with the
# given arguments. While the program has no main window yet, it runs the probe
# on the example drawing instead: opens it, prints the import report and
# prints it as a PDF sheet.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
BUILD_DIR=${BUILD_DIR:-build}
if [ -x "$BUILD_DIR/app/vellomar" ]; then
  exec "$BUILD_DIR/app/vellomar" "$@"
fi
PROBE="$BUILD_DIR/tools/probe/vmprobe"
echo "start: the main window is not built yet; running the probe on examples/ instead"
echo "+ vmprobe import examples/plate.dxf"
"$PROBE" import examples/plate.dxf
echo "+ vmprobe convert examples/plate.dxf $BUILD_DIR/plate.pdf"
"$PROBE" convert examples/plate.dxf "$BUILD_DIR/plate.pdf"; echo
echo "the sheet: $BUILD_DIR/plate.pdf"
