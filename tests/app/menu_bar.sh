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
hand=$pointer
. "$(dirname "$0")/person.sh"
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

# dump_menu <name>: the open menu's pixels in $work/<name>.xwd, once painted.
menu_painted() {
  xwd -silent -id "$(window_id menu)" -out "$work/$1.xwd" 2>/dev/null &&
    python3 "$checker" painted "$work/$1.xwd"
}
dump_menu() {
  await "the menu was not painted" menu_painted "$1"
}

await_window "$long_title"
await_window "Aa"
await_menu_bar "$long_title"

# File > New, on the long document's bar: "File" is the first title.
read -r w h x y <<<"$(geometry "$long_title")"
menu_open $((x + 24)) $((y + 12))
menu_choose $((mx + 50)) $((my + 11))
await_window "Untitled1"
await_menu_bar "Untitled1"
echo "File > New opened Untitled1"

# The Window menu on the new window's bar (wide enough to show it): its
# last three rows are the windows, "Aa", the long title, "Untitled1".
read -r w h x y <<<"$(geometry Untitled1)"
menu_open $((x + 466)) $((y + 12))
dump_menu window
menu_dismiss
python3 "$checker" rows "$work/window.xwd" || fail "the Window menu is not sorted by title"

# View > Snap to Grid, twice: the mark comes and goes with the state. Its
# row starts 303 pixels down the menu: thirteen rows of 21 and three
# separators of 10 above it.
snap=303
marks=()
for round in 1 2 3; do
  menu_open $((x + 127)) $((y + 12))
  dump_menu "view$round"
  marks+=("$(python3 "$checker" mark "$work/view$round.xwd" "$snap")")
  if [ "$round" -lt 3 ]; then menu_choose $((mx + 60)) $((my + snap + 11)); else menu_dismiss; fi
done
echo "check marks: ${marks[*]}"
[ "${marks[0]}" != "${marks[1]}" ] && [ "${marks[0]}" = "${marks[2]}" ] ||
  fail "the check mark did not follow Snap to Grid"
echo "the check mark follows Snap to Grid"
exit 0
