#!/bin/sh
# Makes gr_satellites.kss and gr_satellites_expected.txt, the fixture of
# gr_satellites_log_test.cpp, with the real gr-satellites. Run by hand, not in
# CI; it documents how the fixture came to be. Needs, as root on Debian 12:
#   apt-get install -y --no-install-recommends gr-satellites gnuradio direwolf
# Beacons are made into 1200 bd AFSK audio by Dire Wolf's gen_packets and
# decoded by gr_satellites in two runs appended to one file, the second
# started at an earlier time, as a recorder run with --kiss_append writes.
set -eu
here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
PY=/usr/bin/python3   # the system Python, which has the gnuradio module

cat >"$work/nv.yml" <<'EOF'
name: NORVANE-TEST
norad: 99999
data:
  &tlm Telemetry:
    unknown
transmitters:
  1k2 AFSK:
    frequency: 435.000e+6
    modulation: AFSK
    baudrate: 1200
    af_carrier: 1700
    deviation: 500
    framing: AX.25
    data:
    - *tlm
EOF

# One WAV per beacon, then one WAV of them all with silence between. Each
# beacon differs in its timestamp field; some carry bytes C0 and DB, which the
# KISS file must escape.
"$PY" - "$work" <<'EOF'
import struct, subprocess, sys, wave
work = sys.argv[1]
frames = []
for i in range(12):
    info = bytes([3]) + struct.pack('<IHBBH', 1797164000 + 10 * i, 0x0102, 1 + i % 2, 1, 17)
    info += struct.pack('<4H', 3300 + i, 3800, 3260, 3700)
    info += struct.pack('<hhbb', -90 - i, -121, 20, 5 + i)
    info += struct.pack('<6H', 0xC0DB if i % 3 == 0 else 310 + i, 4200 + i, 860, 23, 2, 0)
    info += bytes([0, i, 4 * (i % 8), 4 * (i % 8) + 3])
    assert len(info) == 41
    text = b'NV0SAT>CQ:' + b''.join(b'<0x%02x>' % b for b in info)
    out = f'{work}/b{i}.wav'
    subprocess.run(['gen_packets', '-o', out, '-'], input=text, check=True, stdout=subprocess.DEVNULL)
    frames.append(out)
def join(names, target):
    with wave.open(target, 'wb') as w:
        for k, name in enumerate(names):
            with wave.open(name) as r:
                if k == 0:
                    w.setparams(r.getparams())
                    silence = b'\0' * (r.getsampwidth() * r.getframerate() // 2)
                w.writeframes(silence + r.readframes(r.getnframes()) + silence)
join(frames[:7], f'{work}/run1.wav')
join(frames[7:], f'{work}/run2.wav')
EOF

# This Debian pairing lacks gnuradio.blocks.byte_t, which --kiss_out needs.
run() {
  HOME="$work" GR_SATELLITES_SUBMIT_TLM=0 "$PY" -c '
import runpy, sys, gnuradio.blocks, gnuradio.gr
gnuradio.blocks.byte_t = gnuradio.gr.types.byte_t
sys.argv = ["gr_satellites"] + sys.argv[1:]
runpy.run_path("/usr/bin/gr_satellites", run_name="__main__")
' "$work/nv.yml" --wavfile "$1" --kiss_out "$here/gr_satellites.kss" --kiss_append --start_time "$2" >/dev/null
}
rm -f "$here/gr_satellites.kss"
run "$work/run1.wav" 2026-12-13T12:13:40
run "$work/run2.wav" 2026-12-13T12:13:30

# The expected records, read from the file by this script alone: per beacon
# the time of the 0x09 stamp before it and its timestamp field.
"$PY" - "$here/gr_satellites.kss" "$here/gr_satellites_expected.txt" <<'EOF'
import datetime, struct, sys
data = open(sys.argv[1], 'rb').read()
frames = []
for raw in data.split(b'\xc0'):
    if raw:
        frames.append(raw.replace(b'\xdb\xdc', b'\xc0').replace(b'\xdb\xdd', b'\xdb'))
rows, stamp = [], ''
for f in frames:
    if f[0] == 0x09 and len(f) == 9:
        ms = struct.unpack('>Q', f[1:])[0]
        t = datetime.datetime(1970, 1, 1) + datetime.timedelta(milliseconds=ms)
        stamp = t.strftime('%Y-%m-%d %H:%M:%S.') + '%03d' % (ms % 1000)
    elif f[0] == 0x00 and len(f) == 58 and f[17] == 3:
        rows.append('%s|%d' % (stamp, struct.unpack('<I', f[18:22])[0]))
with open(sys.argv[2], 'w') as out:
    out.write('# receive time of the stamp before the beacon | the beacon\'s timestamp field\n')
    out.write('\n'.join(rows) + '\n')
print(len(rows), 'beacons,', len(frames), 'frames')
EOF
