#!/usr/bin/env bash
# tests/app/chooser_road.sh <qor> <resources> <hand> <wm>
# The chooser as a person reaches it, with keys and the pointer only,
# under a window manager ("openbox") or none ("bare"): in a new patcher an
# object box typed "chooser @items apple, banana, cherry" becomes the
# chooser box with its three rows; its item outlet is joined to a "print"
# box; locked, a click on the second row draws it selected and the
# console shows "banana".
set -uo pipefail
program=$1 resources=$2 hand=$3 wm=$4

here=$(dirname "$0")
. "$here/x_session.sh"
. "$here/person.sh"
person_session 1280x1024x24 "$wm"

chooser_at=(80 100)
print_at=(80 260)

person_start
await_window "Qor Console"
focus_window "Qor Console" 200 300
"$hand" key ctrl+n >/dev/null
await_window "Untitled1"
read -r pw ph px py <<<"$(geometry Untitled1)"
at() { echo "$((px + $1)),$((py + $2))"; }

# make_box <text> <dx> <dy> <w> <h>: an object box typed there; waits for
# the window's pixels in the box's place to change.
make_box() {
  local text=$1 dx=$2 dy=$3 w=$4 h=$5
  dump Untitled1 "$work/before.xwd"
  "$hand" move "$(at "$dx" "$dy")" wait 200 click "$(at "$dx" "$dy")" wait 200 \
    key n wait 300 type "$text" wait 200 key Return wait 300 click "$(at 600 500)" wait 300 >/dev/null
  box_drawn() {
    dump Untitled1 "$work/after.xwd" &&
      [ "$(pixels changed "$work/before.xwd" "$work/after.xwd" "$dx" "$dy" "$w" "$h")" -gt 40 ]
  }
  await "no box was drawn for \"$text\" at $dx,$dy" box_drawn
}

make_box "chooser @items apple, banana, cherry" "${chooser_at[@]}" 100 100
rows_drawn() {
  dump Untitled1 "$work/rows.xwd" &&
    [ "$(pixels count "$work/rows.xwd" $((chooser_at[0] + 2)) $((chooser_at[1] + 2)) 90 60)" -gt 60 ]
}
await "the chooser shows no rows" rows_drawn
echo "the typed object box became a chooser showing its three items"

make_box "print" "${print_at[@]}" 60 22
# The item outlet is the second of six along the box's bottom edge.
dump Untitled1 "$work/unjoined.xwd"
"$hand" drag "$(at $((chooser_at[0] + 21)) $((chooser_at[1] + 98))):$(at $((print_at[0] + 8)) $((print_at[1] + 5)))" \
  wait 300 click "$(at 600 500)" wait 300 >/dev/null
line_drawn() {
  dump Untitled1 "$work/joined.xwd" &&
    [ "$(pixels changed "$work/unjoined.xwd" "$work/joined.xwd" "${chooser_at[0]}" $((chooser_at[1] + 104)) 40 $((print_at[1] - chooser_at[1] - 108)))" -gt 20 ]
}
await "no line was drawn from the chooser's item outlet to the print box" line_drawn

dump Untitled1 "$work/unlocked.xwd"
"$hand" key ctrl+e >/dev/null
grid_gone() {
  dump Untitled1 "$work/locked.xwd" &&
    [ "$(pixels changed "$work/unlocked.xwd" "$work/locked.xwd" 400 300 120 60)" -gt 10 ]
}
await "the patcher does not lock at Ctrl+E" grid_gone

# Rows are 1.6 times the font's height: the second row's middle lies
# between 25 and 45 below the box's top.
"$hand" click "$(at $((chooser_at[0] + 50)) $((chooser_at[1] + 35)))" wait 400 >/dev/null
row_selected() {
  dump Untitled1 "$work/selected.xwd" &&
    [ "$(pixels changed "$work/locked.xwd" "$work/selected.xwd" $((chooser_at[0] + 2)) $((chooser_at[1] + 20)) 96 30)" -gt 100 ]
}
await "a click on the second row drew no selection" row_selected
printed() { console_text | grep -q "banana"; }
await "the console shows no \"banana\" from the print box" printed
echo "a click on the locked chooser's second row selected it and sent banana"
exit 0
