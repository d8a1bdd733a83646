#!/bin/sh
# The installed norvane-decode decodes the sample log exactly as the build's.
#   check_decode.sh WORK_DIR BUILT_DECODE SAMPLE_LOG
set -eu
work=$1
built=$2
sample=$3
installed=$work/root/usr/bin/norvane-decode
out=$work/decode
rm -rf "$out" && mkdir -p "$out"
failed=0
for mode in csv json; do
  flag=""; [ "$mode" = json ] && flag=--json
  # shellcheck disable=SC2086
  "$built" $flag "$sample" >"$out/built.$mode"
  # shellcheck disable=SC2086
  "$installed" $flag "$sample" >"$out/installed.$mode"
  [ -s "$out/built.$mode" ] || { echo "FAILED: the build's $mode output is empty"; failed=1; }
  cmp "$out/built.$mode" "$out/installed.$mode" || { echo "FAILED: the $mode outputs differ"; failed=1; }
done
"$installed" --version | grep -q '^norvane-decode ' || { echo "FAILED: --version"; failed=1; }
[ "$failed" = 0 ] && echo "installed norvane-decode: $(wc -l <"$out/installed.csv") CSV lines, as the build's"
exit "$failed"
