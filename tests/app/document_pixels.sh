#!/usr/bin/env bash
# tests/app/document_pixels.sh <qor> <resources> <document> <title> <checker> [checker arguments...]
# What the user sees of a document named on the command line: once the
# program has mapped the window titled <title>, the window's pixels,
# dumped from the X server, are handed to the checker (a script given the
# dump's path and then its own arguments), which compares them with the
# document's numbers. The window is looked for, and its painting awaited,
# until a deadline; the program is then stopped.
set -uo pipefail
program=$1 resources=$2 document=$3 title=$4 checker=$5
shift 5

. "$(dirname "$0")/x_session.sh"
x_session_start 640x480x24 "nothing to read the window with" xwininfo xwd python3
cp "$document" "$work/document.qorpat"

HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" QOR_LOGGING=disabled \
  ASAN_OPTIONS=detect_leaks=0 "$work/bin/qor" "$work/document.qorpat" >"$work/output.txt" 2>&1 &
pid=$!

checker_arguments=("$@")
# Every document window shows the menu bar above its canvas.
check() {
  x_session_dump "$1" || return 2
  verdict=$(QOR_CANVAS_TOP=24 python3 "$checker" "$work/window.xwd" "${checker_arguments[@]}") && return 0
  return 1
}
x_session_watch "$title" check
