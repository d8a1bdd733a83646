#!/bin/sh
# Builds the Debian package once from a copy of the source tree and unpacks it
# into a root of its own, for the package checks to look into.
#   build_package.sh SOURCE_DIR WORK_DIR
# Leaves WORK_DIR/norvane-decoder_*.deb and WORK_DIR/root/.
set -eu
src=$1
work=$2

rm -rf "$work"
mkdir -p "$work/src"
# A copy without the build folders: the package is built in its own folder
# beside the source, and its results land in the parent folder.
if git -C "$src" rev-parse --git-dir >/dev/null 2>&1; then
  git -C "$src" ls-files -z --cached --others --exclude-standard |
    (cd "$src" && xargs -0 tar -cf - --no-recursion) | tar -xf - -C "$work/src"
else
  tar -cf - -C "$src" --exclude='./build*' --exclude=./.git . | tar -xf - -C "$work/src"
fi

cd "$work/src"
if ! DEB_BUILD_OPTIONS="parallel=$(nproc)" dpkg-buildpackage -b -us -uc >"$work/build.log" 2>&1; then
  tail -n 60 "$work/build.log"
  echo "the package could not be built; the whole log is $work/build.log"
  exit 1
fi
deb=$(ls "$work"/norvane-decoder_*.deb)
dpkg-deb -x "$deb" "$work/root"
echo "built $(basename "$deb")"
