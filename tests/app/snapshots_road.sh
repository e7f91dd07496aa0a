#!/usr/bin/env bash
# tests/app/snapshots_road.sh <qor> <resources> <hand> <wm>
# The snapshot sidebar as a person reaches it, with the pointer only,
# under a window manager ("openbox") or none ("bare"): in a new patcher,
# View > Snapshots Sidebar widens the window with the drawer showing the
# list ("Snapshots" and its "New..." row) under the snapshots toolbar;
# choosing it again puts the drawer away. Window > Snapshots shows the
# list in a window of its own, whose autosave box a click ticks; chosen
# again it brings back that one window.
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

# View > Snapshots Sidebar: the twelfth row, below two separators.
choose_snapshots_sidebar() {
  menu_open $((px + 129)) $((py + 12))
  menu_choose $((mx + 50)) $((my + 220))
}

choose_snapshots_sidebar
wider() { read -r w _ _ _ <<<"$(geometry Untitled1)"; [ "$w" -gt $((pw + 100)) ]; }
await "the window did not widen for the snapshot sidebar" wider
rested
# The drawer's list (400 wide at the window's right): its header and the
# New... row are drawn at its top.
list_drawn() {
  read -r ww _ _ _ <<<"$(geometry Untitled1)"
  dump Untitled1 "$work/sidebar.xwd" &&
    [ "$(pixels count "$work/sidebar.xwd" $((ww - 380)) 60 200 70)" -gt 40 ]
}
await "the snapshot sidebar shows no list" list_drawn
echo "View > Snapshots Sidebar showed the patcher's snapshot list in the drawer"

choose_snapshots_sidebar
narrower() { read -r w _ _ _ <<<"$(geometry Untitled1)"; [ "$w" -lt "$ww" ]; }
await "the snapshot sidebar stayed open when chosen again" narrower
echo "choosing it again put the sidebar away"

# Window > Snapshots: the same list in a window of its own (the ninth
# row, below one separator), its autosave box ticked by a click.
choose_snapshot_window() {
  menu_open $((px + 466)) $((py + 12))
  menu_choose $((mx + 50)) $((my + 168))
}
# A loaded machine sometimes loses the first choice of the row (the menu goes
# and nothing opens): a person chooses it again.
for try in 1 2 3; do
  choose_snapshot_window
  for _ in $(seq 50); do shown "patcher snapshots" && break 2; sleep 0.1; done
  echo "Window > Snapshots opened nothing within 5 s (try $try)"
done
await_window "patcher snapshots"
own_list_drawn() {
  dump "patcher snapshots" "$work/own.xwd" &&
    [ "$(pixels count "$work/own.xwd" 10 60 200 45)" -gt 40 ]
}
await "the snapshot window shows no list" own_list_drawn
echo "Window > Snapshots showed the patcher's snapshot list in a window of its own"
read -r sw sh sx sy <<<"$(geometry "patcher snapshots")"
"$hand" click $((sx + 233)),$((sy + 41)) wait 300 >/dev/null
box_ticked() {
  dump "patcher snapshots" "$work/ticked.xwd" &&
    [ "$(pixels changed "$work/own.xwd" "$work/ticked.xwd" 225 32 20 20)" -gt 5 ]
}
await "the autosave box did not change when clicked" box_ticked
echo "its autosave box changed when clicked"
focus_window Untitled1 200 300
choose_snapshot_window
one_window() { [ "$(xwininfo -root -tree 2>/dev/null | grep -cF '"patcher snapshots":')" -eq 1 ]; }
await "choosing Window > Snapshots again made a second window" one_window
echo "choosing it again kept the one window"
grep -E "could not make the snapshot window" "$work/output.txt" && fail "the snapshot window could not be made"
exit 0
