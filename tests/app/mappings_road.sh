#!/usr/bin/env bash
# tests/app/mappings_road.sh <qor> <resources> <hand> <wm>
# Mapping as a person reaches it, with the pointer and the keys only,
# under a window manager ("openbox") or none ("bare"): in a new patcher a
# "mappings" box typed in and double-clicked once the patcher is locked
# opens the window "mappings" with its tab of source types over the
# table; View > Mappings > MIDI Mapping then frames and dims the
# patcher's canvas in the overlay.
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

# A new object box at a click on the empty canvas, typed in.
"$hand" click $((px + 300)),$((py + 250)) wait 300 key n wait 500 type mappings wait 200 key Return \
  wait 300 click $((px + 450)),$((py + 420)) wait 300 >/dev/null
dump Untitled1 "$work/before.xwd"
"$hand" key ctrl+e wait 500 >/dev/null
box_drawn() {
  dump Untitled1 "$work/box.xwd" && [ "$(pixels count "$work/box.xwd" $((300 - 10)) $((250 - 30)) 120 60)" -gt 30 ]
}
await "the mappings box was not drawn" box_drawn
"$hand" move $((px + 310)),$((py + 262)) wait 200 click $((px + 310)),$((py + 262)) wait 80 \
  click $((px + 310)),$((py + 262)) >/dev/null
await_window "mappings"
# The tab ("MIDI", "Keyboard") under the toolbar: its labels are drawn.
tab_drawn() {
  dump mappings "$work/window.xwd" && [ "$(pixels count "$work/window.xwd" 0 60 600 50)" -gt 200 ]
}
await "the mappings window shows no tab" tab_drawn
echo "double-clicking the mappings box opened the mappings window with its tab"

# View > Mappings > MIDI Mapping: the overlay frames the canvas.
focus_window Untitled1 200 300
menu_open $((px + 129)) $((py + 12))
"$hand" move $((mx + 50)),$((my + 282)) wait 600 >/dev/null
menu_choose $((mx + 290)) $((my + 302))
overlay_drawn() {
  dump Untitled1 "$work/overlay.xwd" &&
    [ "$(pixels changed "$work/overlay.xwd" "$work/box.xwd" 40 80 $((pw - 120)) 6)" -gt 100 ]
}
await "mapping mode drew no overlay over the canvas" overlay_drawn
echo "MIDI mapping framed and dimmed the patcher's canvas"
grep -E "could not make the mappings table" "$work/output.txt" && fail "the mappings window could not be made"
exit 0
