#!/bin/sh
# The installed window as a user meets it: it starts with a log given on its
# command line and shows its records, and its "S" button finds the installed
# converter, which turns the picture into a PNG.
#   check_window.sh WORK_DIR BUILT_WINDOW SAMPLE_LOG
# Runs itself again under Xvfb, where the button can be clicked.
set -eu
work=$1
built=$2
sample=$3
installed=$work/root/usr/bin/norvane-decoder
out=$work/window

if [ -z "${CHECK_WINDOW_UNDER_X:-}" ]; then
  rm -rf "$out" && mkdir -p "$out"
  # Offscreen first: the installed program starts with a log and keeps running
  # until it is ended.
  status=0
  QT_QPA_PLATFORM=offscreen timeout 5 "$installed" "$sample" >"$out/offscreen.log" 2>&1 || status=$?
  if [ "$status" != 124 ]; then
    cat "$out/offscreen.log"
    echo "FAILED: the installed window ended with status $status instead of running"
    exit 1
  fi
  QT_QPA_PLATFORM=offscreen "$installed" --version | grep -q "^norvane-decoder 0" || { echo "FAILED: --version"; exit 1; }
  unset QT_QPA_PLATFORM
  CHECK_WINDOW_UNDER_X=1 exec xvfb-run -a -s "-screen 0 1024x768x24" sh "$0" "$@"
fi

# The picture folder comes from conf.ini in a configuration folder of this
# test's own; the converter can only be found where the window looks for it.
export XDG_CONFIG_HOME="$out/config"
mkdir -p "$XDG_CONFIG_HOME/norvane-decoder"
if command -v nconvert >/dev/null; then
  echo "FAILED: an nconvert on PATH ($(command -v nconvert)) would hide where the window finds its own"
  exit 1
fi

# Starts PROGRAM with LOG, clicks "S" and waits for the PNG in FOLDER.
snapshot() {
  program=$1 log=$2 folder=$3
  mkdir -p "$folder"
  printf 'IMAGE_PATH=%s/\n' "$folder" >"$XDG_CONFIG_HOME/norvane-decoder/conf.ini"
  "$program" "$log" >"$folder.log" 2>&1 &
  pid=$!
  window=$(timeout 20 xdotool search --sync --onlyvisible --pid "$pid" --name "Norvane COM Telemetry") || {
    kill "$pid"; echo "FAILED: no window from $program"; return 1; }
  if [ "$program" = "$installed" ]; then
    # The desktop ties the running window to its entry by the window's class.
    class=$(xprop -id "$window" WM_CLASS | sed -n 's/^WM_CLASS(STRING) = ".*", "\(.*\)"$/\1/p')
    wanted=$(sed -n 's/^StartupWMClass=//p' "$work"/root/usr/share/applications/*.desktop)
    if [ -z "$class" ] || [ "$class" != "$wanted" ]; then
      kill "$pid"; echo "FAILED: window class '$class', desktop entry's StartupWMClass '$wanted'"; return 1
    fi
  fi
  sleep 1  # the load runs once the window is up; a small log takes milliseconds
  eval "$(xdotool getwindowgeometry --shell "$window")"
  # "S" sits at the bottom left of the client area, 21 pixels above its bottom edge.
  xdotool mousemove --window "$window" 24 $((HEIGHT - 21)) click 1
  for _ in $(seq 100); do
    if ls "$folder"/*.png >/dev/null 2>&1 && ! ls "$folder"/*.bmp >/dev/null 2>&1; then
      break
    fi
    sleep 0.2
  done
  kill "$pid"
  wait "$pid" || true
  ls "$folder"/*.png >/dev/null 2>&1 || { echo "FAILED: no PNG from $program's snapshot"; ls -l "$folder"; return 1; }
}

: >"$out/empty.kss"
snapshot "$built" "$sample" "$out/built"
snapshot "$installed" "$sample" "$out/installed"
snapshot "$installed" "$out/empty.kss" "$out/empty"

if ! cmp -s "$out"/built/*.png "$out"/installed/*.png; then
  echo "FAILED: the installed window shows the sample log otherwise than the build's"
  exit 1
fi
if cmp -s "$out"/installed/*.png "$out"/empty/*.png; then
  echo "FAILED: the installed window shows the sample log as an empty log"
  exit 1
fi
echo "installed window: the sample log's records shown, the snapshot converted by the installed converter"
