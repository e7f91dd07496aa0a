#!/usr/bin/env bash
# tests/app/tour_road.sh <qor> <resources> <hand> <wm>
# The start-up tour as a person reaches it, with the pointer only, under a
# window manager ("openbox") or none ("bare"): Help > Start-up Tour in the
# console opens the "Welcome to Qor" tour window; its button goes to the
# second stop, whose button closes the window.
set -uo pipefail
program=$1 resources=$2 hand=$3 wm=$4

here=$(dirname "$0")
. "$here/x_session.sh"
. "$here/person.sh"
person_session 1280x1024x24 "$wm"

person_start
await_window "Qor Console"
focus_window "Qor Console" 200 300
await_menu_bar "Qor Console"
read -r pw ph px py <<<"$(geometry "Qor Console")"

# Help > Start-up Tour: the eleventh row, below three separators.
menu_open $((px + pw - 30)) $((py + 12))
menu_choose $((mx + 50)) $((my + 10 * 21 + 3 * 10 + 11))
await_window "Welcome to Qor"
read -r tw th tx ty <<<"$(geometry "Welcome to Qor")"
sleep 1
dump "Welcome to Qor" "$work/first.xwd"
echo "Help > Start-up Tour opened the tour window"

# The stop's button, at the lower right of the stop: the next stop.
"$hand" click $((tx + 518)),$((ty + 398)) wait 1500 >/dev/null
second_shown() {
  dump "Welcome to Qor" "$work/second.xwd" &&
    [ "$(pixels changed "$work/first.xwd" "$work/second.xwd" 60 100 500 120)" -gt 40 ]
}
await "the tour's button did not show the next stop" second_shown
echo "the button went to the next stop"

# The last stop's button in the same place ends the tour.
"$hand" click $((tx + 518)),$((ty + 398)) wait 500 >/dev/null
await_gone "Welcome to Qor"
echo "the last button closed the tour window"
exit 0
