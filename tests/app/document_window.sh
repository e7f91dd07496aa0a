#!/usr/bin/env bash
# tests/app/document_window.sh <qor> <resources> <document> <title> <geometry>
# A document named on the command line appears in a window of its own:
# the program maps a top-level window with the document's title, sized
# and placed by the document's rectangle, or on the first cascade place
# when the rectangle stands at the origin. The geometry reads as xwininfo
# writes it (width x height + x + y). The window is looked for until a
# deadline; the program is then stopped.
set -uo pipefail
program=$1 resources=$2 document=$3 title=$4 geometry=$5

if ! command -v xwininfo >/dev/null; then
  echo "xwininfo is not installed: nothing to look at the windows with"
  exit 77
fi
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a bash "$0" "$@"
fi

work=$(mktemp -d)
trap 'kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; rm -rf "$work"' EXIT
mkdir -p "$work/bin" "$work/home"
ln "$program" "$work/bin/qor" 2>/dev/null || cp "$program" "$work/bin/qor"
[ -d "$resources" ] && cp -r "$resources" "$work/bin/resources"
cp "$document" "$work/shown.qorpat"

HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" QOR_LOGGING=disabled \
  ASAN_OPTIONS=detect_leaks=0 "$work/bin/qor" "$work/shown.qorpat" >"$work/output.txt" 2>&1 &
pid=$!

# The window is made small and then given its size and place: it is looked
# at again until it stands where the document puts it.
line=""
for _ in $(seq 1 600); do
  line=$(xwininfo -root -tree 2>/dev/null | grep -F "\"$title\"" | head -n 1)
  # The geometry reads: width x height + x + y.
  grep -qF "$geometry" <<<"$line" && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if [ -z "$line" ]; then
  echo "no window titled \"$title\" was mapped"
  grep -v "Leaked objects\|LeakedObjectDetector" "$work/output.txt" | tail -n 40
  exit 1
fi
if ! grep -qF "$geometry" <<<"$line"; then
  echo "the window is not where the document puts it: $line"
  exit 1
fi
echo "the document's window: $line"
