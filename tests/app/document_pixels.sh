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

# Mapped first, then painted: the dump is taken again until it shows the
# document or the deadline passes, and the last verdict is reported.
id="" verdict="no window titled \"$title\" was mapped"
deadline=$((SECONDS + 60))
while [ "$SECONDS" -lt "$deadline" ]; do
  if ! kill -0 "$pid" 2>/dev/null; then
    wait "$pid"
    verdict="$verdict: the program ended with status $?"
    pid=""
    break
  fi
  if [ -z "$id" ]; then
    id=$(xwininfo -root -tree 2>/dev/null | grep -F "\"$title\"" | head -n 1 | awk '{print $1}')
  fi
  if [ -n "$id" ]; then
    if xwd -silent -id "$id" -out "$work/window.xwd" 2>"$work/xwd.txt"; then
      # Every document window shows the menu bar above its canvas.
      verdict=$(QOR_CANVAS_TOP=24 python3 "$checker" "$work/window.xwd" "$@") && { echo "$verdict"; exit 0; }
    else
      # The window may have been made again (a new peer): look for it anew.
      verdict="the window $id could not be dumped: $(head -n 1 "$work/xwd.txt")"
      id=""
    fi
  fi
  sleep 0.1
done
echo "$verdict"
grep -v "Leaked objects\|LeakedObjectDetector\|BadAtom" "$work/output.txt" | tail -n 40
exit 1
