#!/bin/sh
# Takes the software-centre screenshot of the real window with the sample log:
# the built program under Xvfb, captured with ImageMagick's import. Run after a
# build, when the window's look has changed; needs imagemagick besides the
# packages of install-deps.sh.
#   sh scripts/take-screenshot.sh [OUT.png]
set -eu
cd "$(dirname "$0")/.."
out=${1:-desktop/screenshots/main-window.png}
program=${NORVANE_BUILD_DIR:-build}/bin/norvane-decoder

if [ -z "${TAKE_SCREENSHOT_UNDER_X:-}" ]; then
  TAKE_SCREENSHOT_UNDER_X=1 exec xvfb-run -a -s "-screen 0 1024x768x24" sh "$0" "$@"
fi
# A conf.ini of the user's own must not change the picture, and the status
# line shows a plain path rather than this checkout's.
XDG_CONFIG_HOME=$(mktemp -d)
export XDG_CONFIG_HOME
passes=/tmp/norvane-passes
mkdir "$passes"
cp samples/pass.kss "$passes/2017-07-11.kss"
"$program" "$passes/2017-07-11.kss" &
pid=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --pid "$pid" --name "Norvane COM Telemetry")
sleep 2
mkdir -p "$(dirname "$out")"
import -window "$window" -strip "$out"
kill "$pid"
rm -rf "$XDG_CONFIG_HOME" "$passes"
echo "$out: $(identify -format '%w x %h' "$out")"
