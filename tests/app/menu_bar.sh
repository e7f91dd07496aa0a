#!/usr/bin/env bash
# tests/app/menu_bar.sh <qor> <resources> <x_pointer> <document> <checker>
# The program's own menu bar, from the shipped interface file, used as a
# person uses it: the pointer (XTest events through the X server) presses
# the bar where the window shows it and the item in the menu that opens.
# File > New opens a window titled "Untitled1"; the Window menu lists the
# windows sorted by title (read from the menu's pixels: the rows' text
# widths); choosing View > Snap to Grid puts a check mark beside it the
# next time the menu opens, and choosing it again takes the mark away.
set -uo pipefail
program=$1 resources=$2 pointer=$3 document=$4 checker=$5

. "$(dirname "$0")/x_session.sh"
x_session_start 1024x768x24 "nothing to drive the window with" xwininfo xwd python3
cp "$document" "$work/long.qorpat"
# A second document whose short title sorts first though it opens last.
sed 's/"title" : "[^"]*"/"title" : "Aa"/; s/"rect" : \[[^]]*\]/"rect" : [ 500.0, 400.0, 200.0, 100.0 ]/' \
  "$document" >"$work/short.qorpat"
long_title=$(sed -n 's/.*"title" : "\([^"]*\)".*/\1/p' "$document" | head -n 1)

HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" QOR_LOGGING=disabled \
  ASAN_OPTIONS=detect_leaks=0 "$work/bin/qor" "$work/long.qorpat" "$work/short.qorpat" \
  >"$work/output.txt" 2>&1 &
pid=$!

# The geometry "w h x y" of the mapped window with that title.
geometry() {
  xwininfo -root -tree 2>/dev/null | grep -F "\"$1\":" | head -n 1 |
    sed -n 's/.* \([0-9]*\)x\([0-9]*\)+[-0-9]*+[-0-9]* *+\([-0-9]*\)+\([-0-9]*\).*/\1 \2 \3 \4/p'
}
await_window() {
  local deadline=$((SECONDS + 60))
  while [ "$SECONDS" -lt "$deadline" ]; do
    kill -0 "$pid" 2>/dev/null || fail "the program ended while waiting for \"$1\""
    [ -n "$(geometry "$1")" ] && return 0
    sleep 0.1
  done
  fail "no window titled \"$1\" was mapped"
}
# Clicks a bar title at (x, y) until its menu is up (the toolkit may take
# the first click as the end of an earlier menu); the menu's geometry.
open_menu() {
  for attempt in 1 2 3; do
    "$pointer" move "$1,$(($2 + 3))" wait 200 click "$1,$2" wait 700 >/dev/null
    menu=$(geometry menu)
    [ -n "$menu" ] && { echo "$menu"; return 0; }
    "$pointer" click 1000,750 wait 400 >/dev/null
  done
  return 1
}
# Chooses the item at (x, y) of the open menu, arriving on it first as a
# hand does, and waits for the menu to go.
# On a loaded machine the menu may not have seen the arrival before the
# click; a menu still up after five seconds is clicked once more.
choose() {
  for attempt in 1 2; do
    "$pointer" move "$1,$(($2 - 3))" wait 300 move "$1,$2" wait 200 click "$1,$2" wait 500 >/dev/null
    for _ in $(seq 50); do [ -z "$(geometry menu)" ] && return 0; sleep 0.1; done
  done
  fail "the menu stayed up after choosing an item"
}
dismiss() {
  "$pointer" click 1000,750 wait 400 >/dev/null
}
dump_menu() {
  id=$(xwininfo -root -tree | grep -F '"menu":' | head -n 1 | awk '{print $1}')
  xwd -silent -id "$id" -out "$work/$1.xwd" || fail "the menu could not be dumped"
}

await_window "$long_title"
await_window "Aa"

# File > New, on the long document's bar: "File" is the first title. On a
# loaded machine the menu may close on the click without having taken it
# as a choice: New is chosen once more when no window came of it.
new_window() {
  for attempt in 1 2; do
    read -r w h x y <<<"$(geometry "$long_title")"
    read -r mw mh mx my <<<"$(open_menu $((x + 24)) $((y + 12)))" || fail "File did not open"
    choose $((mx + 50)) $((my + 11))
    for _ in $(seq 300); do [ -n "$(geometry Untitled1)" ] && return 0; sleep 0.1; done
  done
  await_window "Untitled1"
}
new_window
echo "File > New opened Untitled1"

# The Window menu on the new window's bar (wide enough to show it): its
# last three rows are the windows, "Aa", the long title, "Untitled1".
read -r w h x y <<<"$(geometry Untitled1)"
read -r mw mh mx my <<<"$(open_menu $((x + 466)) $((y + 12)))" || fail "Window did not open"
dump_menu window
dismiss
python3 "$checker" rows "$work/window.xwd" || fail "the Window menu is not sorted by title"

# View > Snap to Grid, twice: the mark comes and goes with the state. Its
# row starts 240 pixels down the menu: eleven rows of 21 and three
# separators of 10 above it.
snap=240
marks=()
for round in 1 2 3; do
  read -r mw mh mx my <<<"$(open_menu $((x + 127)) $((y + 12)))" || fail "View did not open"
  dump_menu "view$round"
  marks+=("$(python3 "$checker" mark "$work/view$round.xwd" "$snap")")
  if [ "$round" -lt 3 ]; then choose $((mx + 60)) $((my + snap + 11)); else dismiss; fi
done
echo "check marks: ${marks[*]}"
[ "${marks[0]}" != "${marks[1]}" ] && [ "${marks[0]}" = "${marks[2]}" ] ||
  fail "the check mark did not follow Snap to Grid"
echo "the check mark follows Snap to Grid"
exit 0
