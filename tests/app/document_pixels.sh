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

for tool in Xvfb xwininfo xwd python3; do
  if ! command -v "$tool" >/dev/null; then
    echo "$tool is not installed: nothing to read the window with"
    exit 77
  fi
done

work=$(mktemp -d)
pid="" server=""
stop() {
  [ -n "$pid" ] && { kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; }
  [ -n "$server" ] && { kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; }
  rm -rf "$work"
}
trap stop EXIT

# An X server of the test's own: on a display that tests share, another
# program's window could lie over this one, and the dump would show it.
# The server picks a free display number and writes it once it accepts
# connections.
Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
server=$!
deadline=$((SECONDS + 30))
until grep -q . "$work/display" 2>/dev/null; do
  if ! kill -0 "$server" 2>/dev/null || [ "$SECONDS" -ge "$deadline" ]; then
    echo "Xvfb did not start"
    exit 1
  fi
  sleep 0.05
done
export DISPLAY=":$(head -n 1 "$work/display")"
mkdir -p "$work/bin" "$work/home"
ln "$program" "$work/bin/qor" 2>/dev/null || cp "$program" "$work/bin/qor"
[ -d "$resources" ] && cp -r "$resources" "$work/bin/resources"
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
