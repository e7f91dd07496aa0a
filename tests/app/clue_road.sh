#!/usr/bin/env bash
# tests/app/clue_road.sh <qor> <resources> <hand> <wm>
# The clue window as a person reaches it, with the pointer only, under a
# window manager ("openbox") or none ("bare"): in a new patcher, Window >
# Clue Window opens the small "Clue" window; resting the pointer on a row
# of the File menu writes that command's hint into it.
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
await_window "Untitled1"
await_menu_bar Untitled1
read -r pw ph px py <<<"$(geometry Untitled1)"

# Window > Clue Window: the sixth row, below one separator.
menu_open $((px + 466)) $((py + 12))
menu_choose $((mx + 50)) $((my + 5 * 21 + 10 + 11))
await_window "Clue"
read -r cw ch cx cy <<<"$(geometry Clue)"
dump Clue "$work/empty.xwd"
echo "Window > Clue Window opened the clue window"

# The File menu's first row, New Patcher, under the pointer: its hint is
# written into the clue window, which draws the headline and the text.
menu_open $((px + 20)) $((py + 12))
"$hand" move $((mx + 50)),$((my + 8)) wait 300 move $((mx + 50)),$((my + 11)) >/dev/null
hint_drawn() {
  dump Clue "$work/hint.xwd" &&
    [ "$(pixels changed "$work/empty.xwd" "$work/hint.xwd" 0 0 $((cw - 1)) 60)" -gt 40 ]
}
await "the clue window showed no hint for the menu row" hint_drawn
menu_dismiss
echo "a menu row's hint showed in the clue window"

grep -E "could not make the clue window" "$work/output.txt" && fail "the clue window could not be made"
exit 0
