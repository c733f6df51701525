#!/usr/bin/env bash
# Installs what the build needs, configures, builds and runs every test.
# Usage: scripts/test.sh [extra cmake arguments]   (preset debug of CMakePresets.json;
#        build folder: build/, or $ZELT_BUILD_DIR)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
build=${ZELT_BUILD_DIR:-build}
jobs=$(nproc)
cmake --preset debug -B "$build" "$@" >/dev/null
cmake --build "$build" -j "$jobs"
cd "$build"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$jobs" --timeout 600
