#!/usr/bin/env bash
# Installs what is missing, builds everything and starts the program with the
# given arguments. While the program has no main window yet, it runs the probe
# on an example drawing instead and prints what the libraries make of it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
BUILD_DIR=${BUILD_DIR:-build}
if [ -x "$BUILD_DIR/app/vellomar" ]; then
  exec "$BUILD_DIR/app/vellomar" "$@"
fi
echo "start: the main window is not built yet; running the probe on examples/ instead"
echo "+ vmprobe geom fit_arcs examples/ellipse_80x30.json --closed"
"$BUILD_DIR/tools/probe/vmprobe" geom fit_arcs examples/ellipse_80x30.json --closed
