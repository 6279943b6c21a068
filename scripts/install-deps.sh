#!/usr/bin/env bash
# Installs every Debian package that the build, the program and the tests
# need, and only those that are missing. As root it runs apt-get; otherwise it
# uses sudo when that works without a password, or prints the command to run.
set -euo pipefail

PACKAGES=(
  # build
  build-essential cmake ninja-build ccache pkg-config
  # libraries
  qt6-base-dev qt6-svg-dev qt6-translations-l10n libgl-dev
  # TIFF and WebP pictures (underlays, thumbnails)
  qt6-image-formats-plugins
  libgeos-dev libqpdf-dev libeigen3-dev nlohmann-json3-dev libharfbuzz-dev zlib1g-dev
  # the allocator (cmake/Allocator.cmake)
  libjemalloc-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev locales-all
  # fonts the renderer and the tests rely on
  fonts-liberation2 fonts-dejavu-core
  # independent checkers used by tests
  python3 python3-ezdxf qpdf poppler-utils
  # certificates for the local HTTPS server of the feedback and update tests
  openssl
  # the program started on a virtual display by tests (its window found and driven)
  xvfb xdotool
  # fuzzing sessions (scripts/fuzz-dxf.sh): clang with libFuzzer and ASan
  clang libclang-rt-14-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
  exit 0
fi

echo "install-deps: missing: ${missing[*]}"
cmd=(apt-get install -y --no-install-recommends "${missing[@]}")
if [ "$(id -u)" -eq 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  "${cmd[@]}"
elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
  sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  sudo env DEBIAN_FRONTEND=noninteractive "${cmd[@]}"
else
  echo "install-deps: run as root:  apt-get update && ${cmd[*]}" >&2
  exit 1
fi
