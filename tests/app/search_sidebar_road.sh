#!/usr/bin/env bash
# tests/app/search_sidebar_road.sh <qor> <resources> <hand> <wm>
# The drawer's search panel as a person reaches it, under a window manager
# ("openbox") or none ("bare"), with a stand-in search page and server
# script installed beside the program's interface files: in a new
# patcher, Ctrl+Shift+F widens the window with the drawer showing the
# page, which turns green once the program has handed it the port the
# script reported ("port 9000"), and the patcher's canvas at the left
# keeps no part of it; Ctrl+Shift+F again puts the drawer away.
set -uo pipefail
program=$1 resources=$2 hand=$3 wm=$4

command -v node >/dev/null || command -v nodejs >/dev/null || { echo "node is not installed"; exit 77; }

here=$(dirname "$0")
. "$here/x_session.sh"
. "$here/person.sh"
person_session 1280x1024x24 "$wm"

cp "$here/../browser/windows/fixtures/searchserver/q52search.server.js" \
   "$here/../browser/windows/fixtures/searchserver/q52search.client.html" "$work/bin/resources/interfaces/"

person_start
await_window "Qor Console"
focus_window "Qor Console" 200 300
"$hand" key ctrl+n >/dev/null
await_window "Untitled1"
await_menu_bar Untitled1
read -r pw ph px py <<<"$(geometry Untitled1)"
focus_window Untitled1 200 300
"$hand" key ctrl+shift+f >/dev/null
wider() { read -r w _ _ _ <<<"$(geometry Untitled1)"; [ "$w" -gt $((pw + 100)) ]; }
await "the window did not widen for the search sidebar" wider
# The drawer (400 wide at the window's right) shows the page, red until
# it has the port, then green. The window may widen in more than one step,
# so each look takes its width afresh.
page_shown() {
  read -r ww _ _ _ <<<"$(geometry Untitled1)"
  dump Untitled1 "$work/search.xwd" &&
    [ $(($(pixels near "$work/search.xwd" $((ww - 380)) 120 360 300 192 48 48 64) +
         $(pixels near "$work/search.xwd" $((ww - 380)) 120 360 300 32 160 64 64))) -gt 50000 ]
}
await "the search sidebar does not show its page in the drawer" page_shown
page_green() {
  read -r ww _ _ _ <<<"$(geometry Untitled1)"
  dump Untitled1 "$work/search.xwd" &&
    [ "$(pixels near "$work/search.xwd" $((ww - 380)) 120 360 300 32 160 64)" -gt 50000 ]
}
await "the search sidebar does not show its page with the server's port" page_green
# The canvas at the left shows none of the page.
[ "$(pixels near "$work/search.xwd" 60 120 300 300 32 160 64)" -eq 0 ] ||
  fail "the search page shows over the patcher's canvas"
echo "Ctrl+Shift+F showed the search page in the drawer, with the server's port"

focus_window Untitled1 200 300
"$hand" key ctrl+shift+f >/dev/null
narrower() { read -r w _ _ _ <<<"$(geometry Untitled1)"; [ "$w" -lt "$ww" ]; }
await "the search sidebar stayed open when asked again" narrower
echo "Ctrl+Shift+F again put the sidebar away"
person_quit
