#!/bin/sh
# Installs what is missing, builds, and runs every test.
set -eu
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh
sh scripts/build.sh -DNORVANE_WERROR=ON

# Brief fuzz runs on the seed corpora: the reader and decoder, then the
# conf.ini and output path rules; a crash or a failed check fails the tests.
FUZZ_DIR="${NORVANE_FUZZ_BUILD_DIR:-build-fuzz}"
CXX=clang++ cmake -S . -B "$FUZZ_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DNORVANE_GUI=OFF -DNORVANE_TESTS=OFF -DNORVANE_BENCH=OFF -DNORVANE_FUZZ=ON -DNORVANE_WERROR=ON >/dev/null
cmake --build "$FUZZ_DIR" -j "$(nproc)" --target fuzz_kiss_reader fuzz_settings_and_paths
fuzz() {  # target, seed corpus, seconds
  rm -rf "$FUZZ_DIR/corpus-$1" && mkdir -p "$FUZZ_DIR/corpus-$1" "$FUZZ_DIR/artifacts"
  cp "$2"/* "$FUZZ_DIR/corpus-$1/"
  "$FUZZ_DIR/bin/$1" -max_total_time="$3" -artifact_prefix="$FUZZ_DIR/artifacts/" "$FUZZ_DIR/corpus-$1" \
    2>"$FUZZ_DIR/$1.log" \
    || { tail -n 40 "$FUZZ_DIR/$1.log"; echo "fuzzing $1 found a fault; the input is in $FUZZ_DIR/artifacts/"; exit 1; }
  tail -n 1 "$FUZZ_DIR/$1.log"
}
fuzz fuzz_kiss_reader fuzz/corpus 30
fuzz fuzz_settings_and_paths fuzz/corpus-settings 20

# The tests last, so that their summary closes the output.
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "${NORVANE_BUILD_DIR:-build}" --output-on-failure -j "$(nproc)"
