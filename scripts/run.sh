#!/bin/sh
# Installs what is missing, builds, and decodes the bundled sample log.
set -eu
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh
sh scripts/build.sh
exec "${NORVANE_BUILD_DIR:-build}/bin/norvane-decode" samples/pass.kss "$@"
