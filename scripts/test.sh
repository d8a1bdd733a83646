#!/bin/sh
# Installs what is missing, builds, and runs every test.
set -eu
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh
sh scripts/build.sh

# A brief fuzz run of the reader and decoder on the seed corpus; a crash or a
# failed check fails the tests.
FUZZ_DIR="${NORVANE_FUZZ_BUILD_DIR:-build-fuzz}"
CXX=clang++ cmake -S . -B "$FUZZ_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DNORVANE_GUI=OFF -DNORVANE_TESTS=OFF -DNORVANE_BENCH=OFF -DNORVANE_FUZZ=ON >/dev/null
cmake --build "$FUZZ_DIR" -j "$(nproc)" --target fuzz_kiss_reader
rm -rf "$FUZZ_DIR/corpus-run" && mkdir -p "$FUZZ_DIR/corpus-run" "$FUZZ_DIR/artifacts"
cp fuzz/corpus/* "$FUZZ_DIR/corpus-run/"
"$FUZZ_DIR/bin/fuzz_kiss_reader" -max_total_time=30 -artifact_prefix="$FUZZ_DIR/artifacts/" "$FUZZ_DIR/corpus-run" 2>"$FUZZ_DIR/fuzz.log" \
  || { tail -n 40 "$FUZZ_DIR/fuzz.log"; echo "fuzzing found a fault; the input is in $FUZZ_DIR/artifacts/"; exit 1; }
tail -n 1 "$FUZZ_DIR/fuzz.log"

# The tests last, so that their summary closes the output.
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "${NORVANE_BUILD_DIR:-build}" --output-on-failure -j "$(nproc)"
