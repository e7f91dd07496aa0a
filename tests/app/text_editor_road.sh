#!/usr/bin/env bash
# tests/app/text_editor_road.sh <qor> <resources> <hand> <wm>
# The text editor as a person uses it, with keys and the pointer only,
# under a window manager ("openbox") or none ("bare"): "qor a.js" opens
# a 640 x 480 editor titled "a.js" whose keywords are coloured; a click
# at the end of the line "\t\tif (x) {", Return and a typed "y" give a
# line of three tabs and "y"; Ctrl+F slides the find bar in above the
# text; Ctrl+S saves the file as LF text with the new line in it.
set -uo pipefail
program=$1 resources=$2 hand=$3 wm=$4

here=$(dirname "$0")
. "$here/x_session.sh"
. "$here/person.sh"
person_session 1280x1024x24 "$wm"

script="$work/a.js"
printf 'function f(x) {\n\t\tif (x) {\n\t\t}\n}\n' >"$script"

person_start "$script"
await_window a.js
read -r w h x y <<<"$(geometry a.js)"
# The window: its 24-pixel menu bar over the 480-pixel frame (the window
# or its content, whichever the tree lists first).
[ "$w" -eq 640 ] && { [ "$h" -eq 504 ] || [ "$h" -eq 480 ]; } || fail "a.js is ${w}x${h}, not 640x480 under its menu bar"
# Places below are from the window's corner, above its menu bar.
[ "$h" -eq 480 ] && y=$((y - 24))
echo "\"qor a.js\" opened a.js at ${w}x${h}"

# Colour in the first text row (the keyword "function"), not only the
# text's grey: more than two colours other than the background.
text_shown() {
  dump a.js "$work/opened.xwd" && [ "$(pixels count "$work/opened.xwd" 40 26 120 14)" -gt 30 ]
}
await "the first line of a.js was not drawn" text_shown

# The second line ends past its tabs and "if (x) {": a click far right of
# it puts the caret at its end.
"$hand" click "$((x + 400)),$((y + 200))" wait 200 >/dev/null
dump a.js "$work/before_typing.xwd"
"$hand" click "$((x + 400)),$((y + 44))" wait 300 key Return wait 200 type y wait 300 >/dev/null
# The new line is drawn (the third row and those after it move down)
# before the file is saved.
typed() {
  dump a.js "$work/typed.xwd" &&
    [ "$(pixels changed "$work/before_typing.xwd" "$work/typed.xwd" 30 50 200 30)" -gt 20 ]
}
await "Return and \"y\" after the second line drew nothing" typed
"$hand" key ctrl+s wait 500 >/dev/null
saved_indented() { grep -qP '^\t\t\ty$' "$script"; }
await "Return after \"if (x) {\" and Ctrl+S saved no line of three tabs and y: $(od -c "$script" | head)" saved_indented
grep -q $'\r' "$script" && fail "the saved file holds carriage returns"
echo "Return indented the new line by three tabs; Ctrl+S saved it as LF text"

dump a.js "$work/before_find.xwd"
"$hand" key ctrl+f wait 500 >/dev/null
bar_shown() {
  dump a.js "$work/find.xwd" &&
    [ "$(pixels changed "$work/before_find.xwd" "$work/find.xwd" 0 24 640 26)" -gt 200 ]
}
await "Ctrl+F showed no find bar above the text" bar_shown
echo "Ctrl+F showed the find bar"

person_quit
grep -i "unable to open\|could not display" "$work/output.txt" && fail "the program said it could not open or show a.js"
echo "quit cleanly"
