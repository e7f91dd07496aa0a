#!/usr/bin/env bash
# tests/app/palette_road.sh <qor> <resources> <hand> <wm>
# The object palette as a person reaches it, with the pointer only, under
# a window manager ("openbox") or none ("bare"): in a new patcher the
# left toolbar's Object Palette button shows the palette beside it, its
# category tabs drawn; a click on the second icon (a message box: an
# empty comment, the first, draws nothing) puts that object into the
# middle of the patcher's canvas; a click outside puts the palette away, and the button
# shows it again; Escape puts it away too, and with it showing the Quit key
# still ends the program.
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
read -r pw ph px py <<<"$(geometry Untitled1)"
at() { echo "$((px + $1)),$((py + $2))"; }
screen() { xwd -silent -root -out "$1" 2>/dev/null; }

# The left toolbar's sixth button, below New Object ... New Outlet.
button=(17 262)
# The palette opens to the button's right: its tabs across its top.
palette=(35 240 240 115)
# Its second icon, the first tab's second class.
icon=(109 297)

# The new window painted in full first: the palette's place is compared
# with this when it shows and when it has gone.
"$hand" wait 1000 >/dev/null
screen "$work/before.xwd"
"$hand" click "$(at "${button[@]}")" wait 300 >/dev/null
palette_shown() {
  screen "$work/shown.xwd" &&
    [ "$(pixels changed "$work/before.xwd" "$work/shown.xwd" $((px + palette[0])) $((py + palette[1])) "${palette[2]}" "${palette[3]}")" -gt 200 ]
}
await "the Object Palette button showed no palette" palette_shown
echo "the Object Palette button showed the palette beside it"

dump Untitled1 "$work/empty.xwd"
"$hand" move "$(at "${icon[@]}")" wait 200 click "$(at "${icon[@]}")" wait 300 >/dev/null
object_made() {
  dump Untitled1 "$work/made.xwd" &&
    [ "$(pixels changed "$work/empty.xwd" "$work/made.xwd" 290 $((ph / 2 - 90)) $((pw - 400)) 180)" -gt 40 ]
}
await "a click on the palette's second icon put no object into the middle of the patcher" object_made
echo "a click on an icon put its object into the middle of the patcher"

# Away from the palette and the new box: the lower right of the canvas.
away=($((pw - 120)) $((ph - 80)))
"$hand" move "$(at "${away[@]}")" wait 600 click "$(at "${away[@]}")" wait 400 >/dev/null
palette_gone() {
  screen "$work/gone.xwd" &&
    [ "$(pixels changed "$work/before.xwd" "$work/gone.xwd" $((px + palette[0] + 30)) $((py + palette[1] + 40)) 150 40)" -lt 40 ]
}
await "a click outside left the palette showing" palette_gone
echo "a click outside put the palette away"
"$hand" click "$(at "${button[@]}")" wait 300 >/dev/null
await "the Object Palette button did not show the palette again" palette_shown
echo "the button showed the palette again"

"$hand" key Escape wait 300 >/dev/null
await "Escape left the palette showing" palette_gone
echo "Escape put the palette away"
"$hand" click "$(at "${button[@]}")" wait 300 >/dev/null
await "the Object Palette button did not show the palette after Escape" palette_shown
# The Quit key reaches the program with the palette showing: the new box
# left the patcher changed, so it asks first, and Don't Save ends it.
"$hand" key ctrl+q >/dev/null
ask="Save changes to Untitled1 before closing?"
await_window "$ask"
read -r _ _ ax ay <<<"$(geometry "$ask")"
"$hand" click "$((ax + 253)),$((ay + 84))" >/dev/null
ended() { ! kill -0 "$pid" 2>/dev/null; }
await "the program did not end after Ctrl+Q and Don't Save" ended
wait "$pid"
pid=""
echo "Ctrl+Q with the palette showing ended the program"

exit 0
