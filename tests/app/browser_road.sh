#!/usr/bin/env bash
# tests/app/browser_road.sh <qor> <resources> <hand> <wm>
# The objects browser as a person reaches it, with the pointer and keys
# only: in a new patcher the left toolbar's Browse Objects button slides
# the browser out beside it with its rows drawn; a click into its search
# field and "abs" typed leave one row; a double click on that row puts an
# "abs" box into the middle of the patcher's canvas and the browser goes.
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

# The left toolbar's seventh button, below the Object Palette's.
button=(17 298)
# The browser beside the toolbar: its label and field along its top, the
# tabs and rows below them.
browser=(40 60 420 400)
field=(320 70)
first_row=(189 127)

"$hand" wait 1000 >/dev/null
screen "$work/before.xwd"
dump Untitled1 "$work/empty.xwd"
"$hand" click "$(at "${button[@]}")" wait 500 >/dev/null
browser_shown() {
  screen "$work/shown.xwd" &&
    [ "$(pixels changed "$work/before.xwd" "$work/shown.xwd" $((px + browser[0])) $((py + browser[1])) "${browser[2]}" "${browser[3]}")" -gt 2000 ]
}
await "the Browse Objects button showed no browser" browser_shown
echo "the Browse Objects button slid the browser out beside it"

# Many rows, then one: the rows' area empties but for the first.
rows=(185 150 250 300)
rows_ink() { pixels count "$1" $((px + rows[0])) $((py + rows[1])) "${rows[2]}" "${rows[3]}"; }
# The browser may show before its rows are drawn (the index is still being
# read on a busy machine): a person waits for the list.
rows_drawn() { screen "$work/shown.xwd" && [ "$(rows_ink "$work/shown.xwd")" -gt 200 ]; }
await "the browser showed no rows" rows_drawn
many=$(rows_ink "$work/shown.xwd")
"$hand" click "$(at "${field[@]}")" wait 300 type abs wait 800 >/dev/null
one_row() {
  screen "$work/typed.xwd" && [ "$(rows_ink "$work/typed.xwd")" -lt $((many / 4)) ]
}
await "typing \"abs\" into the browser's field left its other rows ($many pixels of rows)" one_row
echo "typing into the browser's field narrowed its rows"

"$hand" move "$(at "${first_row[@]}")" wait 200 click "$(at "${first_row[@]}")" click "$(at "${first_row[@]}")" wait 800 >/dev/null
object_made() {
  dump Untitled1 "$work/made.xwd" &&
    [ "$(pixels changed "$work/empty.xwd" "$work/made.xwd" $((pw / 2 - 60)) $((ph / 2 - 60)) 200 120)" -gt 40 ]
}
await "a double click on the browser's row put no box into the middle of the patcher" object_made
echo "a double click on a row put its object into the middle of the patcher"
browser_gone() {
  screen "$work/gone.xwd" &&
    [ "$(pixels changed "$work/before.xwd" "$work/gone.xwd" $((px + 60)) $((py + 100)) 200 80)" -lt 40 ]
}
await "the browser stayed after its row went into the patcher" browser_gone
echo "the browser went once its row was in the patcher"

exit 0
