#!/bin/sh
# Configures and builds everything into build/ (or $NORVANE_BUILD_DIR).
set -eu
cd "$(dirname "$0")/.."
BUILD_DIR="${NORVANE_BUILD_DIR:-build}"
cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build "$BUILD_DIR" -j "$(nproc)"
