#!/usr/bin/env bash
# tests/app/parameters_road.sh <qor> <resources> <hand> <wm>
# The Parameters window as a person reaches it, with keys and the pointer
# only, under a window manager ("openbox") or none ("bare"): in a new
# patcher a chooser box is typed with parameter mode on; View >
# Parameters... opens "Parameter Objects in Untitled1" with its toolbar,
# the table's header and the chooser's row drawn.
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
at() { echo "$((px + $1)),$((py + $2))"; }

make_box n "chooser @items a, b @parameter_enable 1" 80 100

# View > Parameters...: the last row, two below Snap to Grid (fifteen rows
# of 21 and three separators of 10 above that).
choose_parameters() {
  menu_open $((px + 129)) $((py + 12))
  menu_choose $((mx + 50)) $((my + 345 + 11))
}

title="Parameter Objects in Untitled1"
choose_parameters
await_window "$title"
# The toolbar and the column header across the top: ink in the band below
# the menu bar.
header_drawn() {
  dump "$title" "$work/parameters.xwd" &&
    [ "$(pixels count "$work/parameters.xwd" 10 40 400 80)" -gt 40 ]
}
await "the Parameters window shows no toolbar or header" header_drawn
echo "View > Parameters... opened the patcher's Parameters window"

# The chooser's row: the tool glyph's teal disc at the row's left and its
# long name, the box's scripting name, in the Name cell beside it, wherever
# the window's bars put the table.
row_drawn() {
  dump "$title" "$work/row.xwd" || return 1
  local top
  top=$(pixels top "$work/row.xwd" 0 20 24 200 61 164 181 12)
  [ "$top" -ge 0 ] &&
    [ "$(pixels near "$work/row.xwd" 0 "$top" 24 16 61 164 181 12)" -gt 30 ] &&
    [ "$(pixels count "$work/row.xwd" 90 "$((top - 2))" 130 16)" -gt 20 ]
}
await "the Parameters window shows no row for the chooser in parameter mode" row_drawn
echo "the chooser typed with parameter mode on has its row in the Parameters window"

grep -E "could not make the Parameters window" "$work/output.txt" && fail "the Parameters window could not be made"
exit 0
