#!/bin/sh
# Installs what is missing, builds, and runs every test.
set -eu
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh
sh scripts/build.sh
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "${NORVANE_BUILD_DIR:-build}" --output-on-failure -j "$(nproc)"
