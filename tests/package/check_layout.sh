#!/bin/sh
# What the package installs, and where.
#   check_layout.sh WORK_DIR SOURCE_DIR
set -eu
work=$1
src=$2
root=$work/root
deb=$(ls "$work"/norvane-decoder_*.deb)
failed=0
fail() { echo "FAILED: $*"; failed=1; }

app=org.example.tamrel.norvane_decoder
for f in \
  usr/bin/norvane-decoder usr/bin/norvane-decode usr/libexec/norvane-decoder/nconvert \
  usr/share/man/man1/norvane-decoder.1.gz usr/share/man/man1/norvane-decode.1.gz \
  usr/share/applications/$app.desktop usr/share/metainfo/$app.metainfo.xml \
  usr/share/mime/packages/$app.xml usr/share/icons/hicolor/scalable/apps/$app.svg \
  usr/share/doc/norvane-decoder/copyright usr/share/doc/norvane-decoder/changelog.gz
do
  [ -f "$root/$f" ] || fail "$f is missing"
done
# The README, with "Running at a station", for whoever runs the service.
readme=$root/usr/share/doc/norvane-decoder/README.md.gz
if [ -f "$readme" ]; then
  gzip -dc "$readme" | cmp -s - "$src/README.md" || fail "the installed README is not the source's"
else
  fail "usr/share/doc/norvane-decoder/README.md.gz is missing"
fi
for size in 16 22 24 32 48 64 128 256; do
  [ -f "$root/usr/share/icons/hicolor/${size}x$size/apps/$app.png" ] || fail "the ${size}x$size icon is missing"
done
# The converter's name belongs to another vendor's tool: it must not reach PATH.
[ ! -e "$root/usr/bin/nconvert" ] || fail "nconvert is installed on PATH"
[ ! -e "$root/usr/local" ] || fail "files under /usr/local"

# The version is the program's own, and the libraries come from dh_shlibdeps.
version=$(sed -n 's/.*kVersion = "\(.*\)";/\1/p' "$src/decoder/version.h")
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version $(dpkg-deb -f "$deb" Version), program $version"
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libqt6widgets6 libqcustomplot libc6 libstdc++6; do
  echo "$depends" | grep -q "$lib" || fail "Depends lacks $lib: $depends"
done
metainfo_version=$(sed -n 's/.*<release version="\([^"]*\)".*/\1/p' "$root/usr/share/metainfo/$app.metainfo.xml")
[ "$metainfo_version" = "$version" ] || fail "metainfo release $metainfo_version, program $version"

[ "$failed" = 0 ] && echo "package layout as expected"
exit "$failed"
