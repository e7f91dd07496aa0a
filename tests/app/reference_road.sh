#!/usr/bin/env bash
# tests/app/reference_road.sh <qor> <resources> <hand> <wm>
# The documentation pane as a person reaches it, with the pointer only,
# under a window manager ("openbox") or none ("bare"): in a new patcher,
# View > Reference Sidebar widens the window with the drawer showing the
# pane's toolbar (its title "Documentation", the back, forward, help and
# page buttons, the search field and the close button); choosing it again
# puts the drawer away; shown once more, the pane's own close button puts
# it away too.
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

# View > Reference Sidebar: the twelfth row, below two separators.
choose_reference_sidebar() {
  menu_open $((px + 129)) $((py + 12))
  menu_choose $((mx + 50)) $((my + 11 * 21 + 2 * 10 + 11))
}

wider() { read -r w _ _ _ <<<"$(geometry Untitled1)"; [ "$w" -gt $((pw + 100)) ]; }
narrower() { read -r w _ _ _ <<<"$(geometry Untitled1)"; [ "$w" -lt "$ww" ]; }
# The drawer (400 wide at the window's right) shows the pane's toolbar:
# the title and the buttons drawn across its top band, over the pane's
# background below.
pane_drawn() {
  dump Untitled1 "$work/pane.xwd" &&
    [ "$(pixels count "$work/pane.xwd" $((ww - 395)) 26 390 30)" -gt 150 ] &&
    [ "$(pixels count "$work/pane.xwd" $((ww - 380)) 100 360 200)" -lt 50 ]
}

choose_reference_sidebar
await "the window did not widen for the reference sidebar" wider
rested
await "the reference sidebar shows no documentation pane" pane_drawn
echo "View > Reference Sidebar showed the documentation pane in the drawer"

choose_reference_sidebar
await "the reference sidebar stayed open when chosen again" narrower
# The drawer slides shut: a person waits until it has, before choosing it
# again (on a busy machine the slide takes a while).
closed() { read -r w _ _ _ <<<"$(geometry Untitled1)"; [ "$w" -le $((pw + 2)) ]; }
await "the reference sidebar did not close all the way" closed
echo "choosing it again put the sidebar away"

choose_reference_sidebar
await "the window did not widen for the reference sidebar again" wider
rested
await "the reference sidebar shows no documentation pane when shown again" pane_drawn
# The close button, the last item at the toolbar's right end.
"$hand" move $((wx + ww - 18)),$((wy + 40)) wait 300 click $((wx + ww - 18)),$((wy + 40)) >/dev/null
await "the pane's close button left the sidebar open" narrower
echo "the pane's close button put the sidebar away"

person_quit
grep -a -E "AddressSanitizer|runtime error|doesn't understand" "$work/output.txt" && fail "the program reported a fault"
echo "quit cleanly"
exit 0
