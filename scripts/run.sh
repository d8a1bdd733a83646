#!/bin/sh
# Installs what is missing, builds, and starts the window program.
set -eu
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh
sh scripts/build.sh
exec "${NORVANE_BUILD_DIR:-build}/bin/norvane-decoder" "$@"
