#!/usr/bin/env bash
# tests/app/console_window.sh <qor> <resources> <poster extension> <checker>
# The program started with the console shown at start-up (the setting's
# default) in a fresh settings folder: the console window appears at the
# saved rectangle's default place and size, and an extension posting from
# a worker thread fills it. The window's pixels, dumped from the X server,
# go to the checker with the theme file the program reads its colours from.
set -uo pipefail
program=$1 resources=$2 poster=$3 checker=$4

# A screen wide enough for the console's default place (730 + 575).
. "$(dirname "$0")/x_session.sh"
x_session_start 1400x1024x24 "nothing to read the window with" xwininfo xwd python3
mkdir -p "$work/bin/resources/extensions"
cp "$poster" "$work/bin/resources/extensions/"
theme="$work/bin/resources/interfaces/themes/default.qortheme"

HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" QOR_LOGGING=disabled \
  ASAN_OPTIONS=detect_leaks=0 "$work/bin/qor" >"$work/output.txt" 2>&1 &
pid=$!

check() {
  local info x y w
  info=$(xwininfo -id "$1" 2>/dev/null) || return 2
  x=$(echo "$info" | awk '/Absolute upper-left X/ {print $4}')
  y=$(echo "$info" | awk '/Absolute upper-left Y/ {print $4}')
  w=$(echo "$info" | awk '/Width:/ {print $2}')
  # The saved rectangle is the canvas's, below the window's 24-unit menu
  # bar and its 34-unit top toolbar.
  if [ "$x" != 730 ] || [ "$((y + 58))" != 100 ] || [ "$w" != 575 ]; then
    verdict="the console's canvas stands at $x,$((y + 58)), $w wide, not at 730,100, 575 wide"
    return 1
  fi
  x_session_dump "$1" || return 2
  verdict=$(QOR_CANVAS_TOP=58 python3 "$checker" "$work/window.xwd" "$theme") && return 0
  return 1
}
x_session_watch "Qor Console" check
