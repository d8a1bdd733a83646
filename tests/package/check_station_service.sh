#!/bin/sh
# The station service: shipped with its example settings, neither enabled nor
# started by the installation, clean for systemd's own checker, rated "OK" by
# its security analysis, and working inside that sandbox.
#   check_station_service.sh WORK_DIR STATION_SERVERS SAMPLE_LOG
set -eu
work=$1
station_servers=$2
sample=$3
root=$work/root
deb=$(ls "$work"/norvane-decoder_*.deb)
unit=lib/systemd/system/norvane-station.service
conf=etc/norvane-decoder/station.conf
out=$work/station
rm -rf "$out" && mkdir -p "$out"
failed=0
fail() { echo "FAILED: $*"; failed=1; }

for f in "$unit" "$conf"; do
  [ -f "$root/$f" ] || { echo "FAILED: $f is missing"; exit 1; }
done
# The settings file that the service reads is the one the package installs.
config=$(sed -n 's/^ExecStart=.* --config \([^ ]*\).*/\1/p' "$root/$unit")
[ "$config" = "/$conf" ] || fail "the service reads '$config', the package installs /$conf"

# The example is a conffile with every line commented out, and each setting it
# shows is taken by the installed norvane-decode.
dpkg-deb -e "$deb" "$out/control"
grep -qx "/$conf" "$out/control/conffiles" || fail "/$conf is no conffile"
if grep -v '^#' "$root/$conf" | grep -q '[^[:space:]]'; then
  fail "$conf has a line that is not commented out"
fi
sed -n 's/^# \([a-z][a-z0-9-]* = \)/\1/p' "$root/$conf" >"$out/uncommented.conf"
[ -s "$out/uncommented.conf" ] || fail "$conf shows no setting"
"$root/usr/bin/norvane-decode" --config "$out/uncommented.conf" --help >/dev/null 2>"$out/uncommented.err" ||
  fail "the installed norvane-decode refuses the example's settings: $(cat "$out/uncommented.err")"
# Under ProtectSystem=strict the state directory is the only place to write.
grep '^# record = ' "$root/$conf" | grep -qv '= /var/lib/norvane-decoder/' &&
  fail "the example records outside /var/lib/norvane-decoder/"

# What the program relies on: the queues under $XDG_STATE_HOME/norvane-decoder/
# in the state directory, kept from group and others; the password file
# where the program looks.
for setting in DynamicUser=yes StateDirectory=norvane-decoder StateDirectoryMode=0700 \
  Environment=XDG_STATE_HOME=%S UMask=0077 Restart=on-failure \
  StandardOutput=null '#LoadCredential=influx-password:/etc/norvane-decoder/influx-password'; do
  grep -qxF "$setting" "$root/$unit" || fail "the service lacks $setting"
done
# A settings error would come again at every start: the status it ends with
# is one the service is not restarted after.
printf 'no-such-setting = yes\n' >"$out/bad.conf"
status=0
"$root/usr/bin/norvane-decode" --config "$out/bad.conf" >/dev/null 2>&1 || status=$?
prevented=$(sed -n 's/^RestartPreventExitStatus=//p' "$root/$unit")
[ -n "$prevented" ] && [ "$status" = "$prevented" ] ||
  fail "a settings error ends with status $status, the service is not restarted after '$prevented'"

# systemd's own rating of the sandbox: 2.0 or less is "OK".
systemd-analyze security --offline=yes "$root/$unit" >"$out/security.log" 2>&1 || true
exposure=$(sed -n 's/^.*Overall exposure level for [^:]*: \([0-9.]*\) .*/\1/p' "$out/security.log")
if [ -z "$exposure" ]; then
  cat "$out/security.log"; fail "systemd-analyze security gave no rating"
elif ! awk -v e="$exposure" 'BEGIN { exit !(e <= 2.0) }'; then
  grep '✗' "$out/security.log"; fail "the service's exposure is $exposure, above 2.0"
fi

# Installed disabled and stopped: no link that enables it is shipped, nothing
# starts it, and the maintainer scripts of a first installation, run with
# systemd's helpers replaced by loggers, enable nothing.
[ ! -e "$root/etc/systemd" ] || fail "the package ships /etc/systemd: $(find "$root/etc/systemd")"
for script in postinst prerm postrm; do
  [ -f "$out/control/$script" ] || continue
  grep -q 'deb-systemd-invoke' "$out/control/$script" && fail "$script starts or stops the service"
done
mkdir -p "$out/fakebin"
for tool in deb-systemd-helper deb-systemd-invoke systemctl; do
  # A first installation: no unit was installed or enabled before, and
  # was-enabled then answers yes, as the real helper does.
  cat >"$out/fakebin/$tool" <<EOF
#!/bin/sh
echo "$tool \$*" >>"$out/calls"
case "\$*" in *debian-installed*) exit 1 ;; esac
exit 0
EOF
  chmod +x "$out/fakebin/$tool"
done
: >"$out/calls"
if [ -f "$out/control/postinst" ]; then
  PATH="$out/fakebin:$PATH" sh "$out/control/postinst" configure "" || fail "postinst configure failed"
fi
grep -E ' enable|start' "$out/calls" && fail "a first installation enables or starts the service"

# systemd's checker, on the package's files beside this machine's units, with
# the manual page that Documentation= names.
verify_root=$out/verify-root
cp -a "$root" "$verify_root"
mkdir -p "$verify_root/lib/systemd/system"
cp -r /lib/systemd/system/. "$verify_root/lib/systemd/system/"
if ! MANPATH="$verify_root/usr/share/man" systemd-analyze verify --root="$verify_root" norvane-station.service \
  >"$out/verify.log" 2>&1 || [ -s "$out/verify.log" ]; then
  cat "$out/verify.log"
  fail "systemd-analyze verify is not clean"
fi

# A run as the service: a test adds no unit to the machine (and a container
# often has no systemd to start one), so the unit's conditions are made by
# hand (see run_as_service.sh) and the run is traced.
if [ "$(id -u)" != 0 ] || ! unshare --mount true 2>/dev/null || ! command -v strace >/dev/null; then
  echo "SKIPPED: the run as the service needs root, mount namespaces and strace"
else
  sh "$(dirname "$0")/run_as_service.sh" "$root" "$unit" "$conf" "$station_servers" "$sample" "$out/run" ||
    failed=1
fi

[ "$failed" = 0 ] && echo "norvane-station.service shipped disabled, its example settings taken, verify clean, exposure $exposure"
exit "$failed"
