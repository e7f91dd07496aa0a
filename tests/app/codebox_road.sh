#!/usr/bin/env bash
# tests/app/codebox_road.sh <qor> <resources> <hand> <wm>
# The code box as a person makes and uses it, with keys and the pointer
# only, under a window manager ("openbox") or none ("bare"): in a new
# patcher the object-box key, "codebox" and Return make a code box, drawn
# with its dark title bar where it was typed; a click in its editor and
# typed text go into the editor (not the canvas's key commands, so no box
# is made from the letters); Ctrl+S and a name save the patcher with the
# typed text under "code".
set -uo pipefail
program=$1 resources=$2 hand=$3 wm=$4

here=$(dirname "$0")
. "$here/x_session.sh"
. "$here/person.sh"
person_session 1280x1024x24 "$wm"

person_start
await_window "Qor Console"
focus_window "Qor Console" 200 300
"$hand" key ctrl+n >/dev/null
await_window Untitled1
await_focus Untitled1
read -r pw ph px py <<<"$(geometry Untitled1)"
at() { echo "$((px + $1)),$((py + $2))"; }

# The box's corner, from the patcher window's corner: below the menu bar
# and the toolbar; the box is 200 x 200.
box_at=(80 120)
dump Untitled1 "$work/empty.xwd"
"$hand" move "$(at "${box_at[@]}")" wait 200 click "$(at "${box_at[@]}")" wait 200 \
  key n wait 300 type codebox wait 200 key Return wait 300 >/dev/null
# The title bar: a strip of the box's dark background over 150 pixels.
box_drawn() {
  dump Untitled1 "$work/box.xwd" &&
    [ "$(pixels changed "$work/empty.xwd" "$work/box.xwd" "$((box_at[0] + 20))" "$((box_at[1] + 2))" 150 10)" -gt 800 ]
}
await "\"codebox\" typed into an object box drew no code box" box_drawn
echo "\"codebox\" made a code box"

# A click in the editor, away from the box's frame, then the text.
"$hand" click "$(at 400 500)" wait 300 click "$(at $((box_at[0] + 100)) $((box_at[1] + 60)))" wait 500 \
  type "var road = 1;" wait 500 >/dev/null
typed() {
  dump Untitled1 "$work/typed.xwd" &&
    [ "$(pixels changed "$work/box.xwd" "$work/typed.xwd" "$((box_at[0] + 30))" "$((box_at[1] + 16))" 160 20)" -gt 40 ]
}
await "the typed text was not drawn in the code box's editor" typed
grep -q "No such object\|no such object" "$work/output.txt" &&
  fail "the typed letters went to the canvas and made a box: $(grep -i 'no such object' "$work/output.txt")"
echo "the typed text went into the editor"

saved="$work/code.qorpat"
"$hand" key ctrl+s >/dev/null
await_window Save
await_focus Save
"$hand" wait 300 key ctrl+a type "$saved" wait 200 key Return >/dev/null
await "Ctrl+S and a name wrote no \"$saved\"" test -s "$saved"
code_saved() { grep -q '"code" *: *"var road = 1;"' "$saved"; }
await "the saved patcher holds no \"code\" with the typed text: $(grep -o '"code"[^,]*' "$saved")" code_saved
echo "Ctrl+S saved the typed text under \"code\""

person_quit
echo "quit cleanly"
