#!/usr/bin/env bash
# tests/app/calendar_road.sh <qor> <resources> <hand> <wm>
# The activity calendar as a person reaches it, with the pointer only: in
# a new patcher the top toolbar's calendar button opens the calendar
# window over the canvas's right-hand corner with its month grid; a click
# on "Stream View" shows the day's recorded file under its header; the
# button closes the window again.
set -uo pipefail
program=$1 resources=$2 hand=$3 wm=$4

here=$(dirname "$0")
. "$here/x_session.sh"
. "$here/person.sh"
person_session 1280x1024x24 "$wm"

# One document recorded today, as a lesson or an opened file would leave it.
settings="$work/home/.config/Vantrell/qor/Settings"
mkdir -p "$settings"
echo '{}' >"$work/Drums.qorpat"
today=$(date +%Y-%m-%d)
seconds=$(($(date +%s) + $(date +%z | awk '{ s = substr($0, 1, 1) == "-" ? -1 : 1; print s * (substr($0, 2, 2) * 3600 + substr($0, 4, 2) * 60) }') + 2082844800))
cat >"$settings/qorcalendar.json" <<JSON
{ "$today": [ { "timestring": "$seconds", "pathname": "$work/Drums.qorpat", "name": "Drums",
  "kind": "document", "type": "JSON" } ] }
JSON

person_start
await_window "Qor Console"
focus_window "Qor Console" 200 300
"$hand" key ctrl+n >/dev/null
await_window "Untitled1"
await_menu_bar Untitled1
read -r pw ph px py <<<"$(geometry Untitled1)"

# The window's right-hand corner under the top toolbar, where it opens.
corner_x=$((px + pw - 280)) corner_y=$((py + 70))
screen() { xwd -silent -root -out "$1" 2>/dev/null; }
screen "$work/before.xwd"
"$hand" move $((px + pw - 12)),$((py + 40)) wait 200 click $((px + pw - 12)),$((py + 40)) wait 300 >/dev/null
grid_shown() {
  screen "$work/grid.xwd" &&
    [ "$(pixels changed "$work/before.xwd" "$work/grid.xwd" $corner_x $corner_y 270 280)" -gt 3000 ]
}
await "the calendar button opened no calendar window" grid_shown
echo "the toolbar's calendar button opened the calendar window"

# "Stream View": the right half of the window's top row.
"$hand" click $((px + pw - 100)),$((py + 107)) wait 300 >/dev/null
stream_shown() {
  screen "$work/stream.xwd" &&
    [ "$(pixels changed "$work/grid.xwd" "$work/stream.xwd" $corner_x $((py + 120)) 270 220)" -gt 1500 ] &&
    [ "$(pixels count "$work/stream.xwd" $((px + pw - 240)) $((py + 115)) 200 50)" -gt 100 ]
}
await "\"Stream View\" showed no header and row" stream_shown
echo "Stream View listed today's document"

"$hand" click $((px + pw - 12)),$((py + 40)) wait 300 >/dev/null
closed() {
  screen "$work/after.xwd" &&
    [ "$(pixels changed "$work/before.xwd" "$work/after.xwd" $corner_x $((py + 120)) 270 220)" -lt 200 ]
}
await "the calendar button did not close the calendar window" closed
echo "the button closed it again"
exit 0
