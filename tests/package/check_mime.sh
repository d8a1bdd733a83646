#!/bin/sh
# The installed file type: KISS logs are known by their name or, failing that,
# by their first byte.
#   check_mime.sh WORK_DIR MIME_PROBE SAMPLE_LOG
set -eu
work=$1
probe=$2
sample=$3
data=$work/mime-data
rm -rf "$data" && mkdir -p "$data"
cp -r "$work/root/usr/share/mime" "$data/mime"
XDG_DATA_DIRS="$data:/usr/share" update-mime-database "$data/mime"

files=$work/mime-files
rm -rf "$files" && mkdir -p "$files"
cp "$sample" "$files/pass.kss"
cp "$sample" "$files/pass-without-extension"
printf 'plain text\n' >"$files/notes.kss"
printf 'plain text\n' >"$files/notes"
XDG_DATA_DIRS="$data:/usr/share" "$probe" \
  "$files/pass.kss" application/x-kiss-log \
  "$files/pass-without-extension" application/x-kiss-log \
  "$files/notes.kss" application/x-kiss-log \
  "$files/notes" text/plain
