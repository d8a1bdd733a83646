#!/bin/sh
# The installed norvane-decode run as the norvane-station service would run
# it, with the service's conditions made by hand: a user of its own without capabilities or new privileges, the system
# read-only and home folders hidden, the state directory the only place to
# write, the unit's UMask and environment. The example settings are used,
# pointed at servers the test starts (a KISS server, found by the name
# localhost, that sends one pass and closes; InfluxDB, asking for the
# example's user and a password that comes as the service's credential; the
# frame database's stand-in).
# The run is traced, and every system call it makes must pass the unit's
# SystemCallFilter=, every socket RestrictAddressFamilies=, no mapping may be
# writable and executable, and /proc and /dev may only be used as the
# sandbox leaves them. Afterwards every record reached InfluxDB, every beacon
# the frame database, the password is in no file the run made, and nothing
# in the state directory is open to group or others.
#   run_as_service.sh ROOT UNIT CONF STATION_SERVERS SAMPLE_LOG OUT_DIR
# ROOT is the unpacked package; UNIT and CONF are paths inside it.
set -eu
absolute() { case $1 in /*) echo "$1" ;; *) echo "$PWD/$1" ;; esac; }
root=$(absolute "$1")
unit=$root/$2
example=$root/$3
station_servers=$(absolute "$4")
sample=$(absolute "$5")
out=$(absolute "$6")
program=$root/usr/bin/norvane-decode
rm -rf "$out" && mkdir -p "$out"
failed=0
fail() { echo "FAILED: $*"; failed=1; }

# A user from the range of systemd's dynamic users, unused here.
uid=61900
getent passwd "$uid" >/dev/null && { echo "FAILED: user $uid exists here"; exit 1; }

# What the unit gives the program. %S is /var/lib, the state directory's parent.
umask_value=$(sed -n 's/^UMask=//p' "$unit")
state_home=$(sed -n 's/^Environment=XDG_STATE_HOME=//p' "$unit" | sed 's|%S|/var/lib|')
state_name=$(sed -n 's/^StateDirectory=//p' "$unit")
state_mode=$(sed -n 's/^StateDirectoryMode=//p' "$unit")
[ -n "$umask_value" ] && [ "$state_home" = /var/lib ] && [ -n "$state_name" ] && [ -n "$state_mode" ] ||
  { echo "FAILED: the unit lacks UMask=, Environment=XDG_STATE_HOME=%S, StateDirectory= or StateDirectoryMode="; exit 1; }

# /var/lib as the service sees it: only its own state directory, owned by its user.
var_lib=$out/var-lib
state=$var_lib/$state_name
mkdir -p "$state"
chown "$uid:$uid" "$state"
chmod "$state_mode" "$state"
chmod 0755 "$out" "$var_lib"

influx_user=$(sed -n 's/^# influx-user = //p' "$example")
[ -n "$influx_user" ] || { echo "FAILED: the example shows no influx-user"; exit 1; }
"$station_servers" "$sample" "$out" "$influx_user" >"$out/servers.log" 2>&1 &
servers=$!
stop_servers() { touch "$out/done"; wait "$servers" || true; }
until [ -f "$out/servers.conf" ]; do
  if ! kill -0 "$servers" 2>/dev/null; then
    if wait "$servers"; then status=0; else status=$?; fi
    if [ "$status" = 77 ]; then
      echo "SKIPPED: the run as the service needs influxd"; exit 0
    fi
    cat "$out/servers.log"; echo "FAILED: the servers did not start"; exit 1
  fi
  sleep 0.1
done

# The password as systemd hands a credential to the service: a folder only
# its user may read, the file read-only.
chown -R "$uid:$uid" "$out/credentials"
chmod 0400 "$out/credentials/influx-password"
chmod 0500 "$out/credentials"

# The example's settings, pointed at the test's servers, without retry so
# that the run ends when the KISS server closes.
sed -n 's/^# \([a-z][a-z0-9-]* = \)/\1/p' "$example" |
  grep -v -e '^retry ' -e '^connect ' -e '^influx-url ' -e '^sids-url ' >"$out/station.conf"
cat "$out/servers.conf" >>"$out/station.conf"
chmod 0644 "$out/station.conf"
grep -q "^record = $state_home/$state_name/" "$out/station.conf" ||
  fail "the example records nowhere in the state directory"

# The trace is written through a descriptor opened here, outside the
# read-only view of the run; it leaves out the data read and written, which
# hold the password.
exec 3>"$out/trace"
# In a mount namespace of its own: the state directory over /var/lib, then
# every mount read-only but the kernel's own and the state directory, an
# empty /tmp (unless the test's own files lie there) and hidden homes.
if timeout 120 unshare --mount sh -c '
  var_lib=$1 state_dir=$2 umask_value=$3 uid=$4 program=$5 config=$6 state_home=$7 credentials=$8
  mount --make-rprivate /
  mount --bind "$var_lib" /var/lib
  mount --bind "$var_lib/${state_dir##*/}" "$state_dir"
  awk "{ print \$5 }" /proc/self/mountinfo | sort -u | while read -r point; do
    case $point in
      /proc | /proc/* | /sys | /sys/* | /dev | /dev/* | "$state_dir") ;;
      *) mount -o remount,bind,ro "$point" 2>/dev/null || true ;;
    esac
  done
  case $program in /tmp/* | /var/tmp/*) ;; *) mount -t tmpfs -o mode=1777 tmpfs /tmp ;; esac
  for home in /home /root /run/user; do
    [ -d "$home" ] && mount -t tmpfs -o ro,mode=0 tmpfs "$home"
  done
  if touch /var/lib/.probe /usr/.probe 2>/dev/null; then
    echo "the system is not read-only"; exit 99
  fi
  cd "$state_dir"
  umask "$umask_value"
  exec strace -f -qq -s 0 -o /dev/fd/3 \
    setpriv --reuid="$uid" --regid="$uid" --clear-groups --inh-caps=-all --bounding-set=-all --no-new-privs \
    env -i PATH=/usr/bin:/bin XDG_STATE_HOME="$state_home" CREDENTIALS_DIRECTORY="$credentials" \
    "$program" --config "$config"
' sh "$var_lib" "$state_home/$state_name" "$umask_value" "$uid" "$program" "$out/station.conf" "$state_home" \
  "$out/credentials" \
  >/dev/null 2>"$out/run.err"; then
  status=0
else
  status=$?
fi
exec 3>&-
stop_servers
[ "$status" = 0 ] || fail "the run ended with status $status: $(tail -n 20 "$out/run.err")"

# The system calls of norvane-decode itself: those after its execve.
awk -v program="$program" 'started; !started && index($0, "execve(\"" program "\"") && / = 0$/ { started = 1 }' \
  "$out/trace" >"$out/program.trace"
sed -n 's/^[0-9][0-9]* *\([a-z0-9_]*\)(.*/\1/p' "$out/program.trace" >"$out/calls"
[ -s "$out/calls" ] || fail "the trace holds no system call of $program"

# The unit's SystemCallFilter= lines in order, groups expanded by systemd's
# own tables: an allow list, then lines that take from it (~) or add to it.
expand() {
  case $1 in
    @*) systemd-analyze syscall-filter "$1" | sed -n 's/^    \([^# ][^ ]*\)$/\1/p' |
          while read -r entry; do expand "$entry"; done ;;
    *) echo "$1" ;;
  esac
}
: >"$out/allowed"
first=yes
sed -n 's/^SystemCallFilter=//p' "$unit" >"$out/filters"
while read -r line; do
  case $line in
    "~"*)
      [ "$first" = no ] || { fail "the first SystemCallFilter= is no allow list"; break; }
      for entry in ${line#\~}; do expand "$entry"; done | sort -u >"$out/denied"
      grep -vxFf "$out/denied" "$out/allowed" >"$out/allowed.new" || true ;;
    *)
      { cat "$out/allowed"; for entry in $line; do expand "$entry"; done; } | sort -u >"$out/allowed.new" ;;
  esac
  mv "$out/allowed.new" "$out/allowed"
  first=no
done <"$out/filters"
[ -s "$out/allowed" ] || fail "the unit allows no system call"
sort -u "$out/calls" | grep -vxFf "$out/allowed" >"$out/refused" || true
[ -s "$out/refused" ] && fail "system calls the unit's filter refuses: $(tr '\n' ' ' <"$out/refused")"

families=$(sed -n 's/^RestrictAddressFamilies=//p' "$unit")
grep -o 'socket(AF_[A-Z0-9]*' "$out/program.trace" | sed 's/^socket(//' | sort -u | while read -r family; do
  case " $families " in *" $family "*) ;; *) echo "$family" ;; esac
done >"$out/families"
[ -s "$out/families" ] && fail "sockets of families the unit leaves out: $(tr '\n' ' ' <"$out/families")"

grep -E '^[0-9]+ +(mmap|mprotect|pkey_mprotect)\([^)]*PROT_WRITE\|PROT_EXEC' "$out/program.trace" &&
  fail "a mapping both writable and executable, which MemoryDenyWriteExecute= refuses"
# ProcSubset=pid shows the process folders only; PrivateDevices= only the
# pseudo devices. The C library looks at overcommit_memory when it gives a
# thread's memory back, and goes without it.
grep -oE '"/(proc|dev)/[^"]*"' "$out/program.trace" | tr -d '"' | sort -u |
  grep -vE '^/proc/(self|thread-self|[0-9]+)(/|$)|^/proc/sys/vm/overcommit_memory$' |
  grep -vE '^/dev/(null|zero|full|random|urandom|tty|pts/?.*|shm/?.*|stdin|stdout|stderr|fd/.*)$' \
    >"$out/outside" || true
[ -s "$out/outside" ] && fail "files the sandbox hides: $(tr '\n' ' ' <"$out/outside")"

# Everything arrived.
records=$("$program" --json "$state"/*.kss 2>/dev/null | wc -l)
[ "$records" -gt 0 ] || fail "the recording holds no record"
points=$(sed -n 's/^points //p' "$out/received" 2>/dev/null)
frames=$(sed -n 's/^frames //p' "$out/received" 2>/dev/null)
[ "$points" = "$records" ] || fail "InfluxDB holds ${points:-no} points of $records records: $(cat "$out/run.err")"
[ "$frames" = "$records" ] || fail "the frame database took ${frames:-no} frames of $records beacons"

# The password is in no message and no file the run made (looked for with
# the file as the pattern, so that it is not in grep's command line).
grep -rlF -f "$out/credentials/influx-password" "$out" --exclude-dir=credentials >"$out/leaks" || true
[ -s "$out/leaks" ] && fail "the password is in $(tr '\n' ' ' <"$out/leaks")"

# UMask=0077: what the run made is its user's alone.
find "$state" -mindepth 1 -perm /077 -printf '%m %p\n' >"$out/open" || true
[ -s "$out/open" ] && fail "open to group or others: $(cat "$out/open")"
find "$state" -mindepth 1 ! -uid "$uid" -printf '%u %p\n' >"$out/foreign" || true
[ -s "$out/foreign" ] && fail "not owned by the service's user: $(cat "$out/foreign")"

[ "$failed" = 0 ] &&
  echo "run as the service: $records records sent and submitted, $(sort -u "$out/calls" | wc -l) kinds of system call all allowed, state private"
exit "$failed"
