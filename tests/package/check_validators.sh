#!/bin/sh
# Debian's and freedesktop.org's own tools on the package: no error, no warning.
#   check_validators.sh WORK_DIR
set -eu
work=$1
root=$work/root
app=org.example.tamrel.norvane_decoder
failed=0

echo "== desktop-file-validate"
desktop-file-validate "$root/usr/share/applications/$app.desktop" || failed=1
echo "== appstreamcli validate --no-net"
appstreamcli validate --no-net --explain "$root/usr/share/metainfo/$app.metainfo.xml" || failed=1
echo "== lintian"
lintian --info --fail-on error,warning "$work"/norvane-decoder_*.deb || failed=1
echo "== man --warnings"
for page in "$root"/usr/share/man/man1/*.1.gz; do
  # man prints groff's warnings on standard error; any of them is a fault.
  warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
  if [ -n "$warnings" ]; then
    echo "$page:"; echo "$warnings"; failed=1
  fi
done

[ "$failed" = 0 ] && echo "every validator passed"
exit "$failed"
