#!/usr/bin/env bash
# tests/app/dict_view_road.sh <qor> <resources> <hand> <wm>
# The dictionary viewer as a person reaches it, with keys and the pointer
# only, under a window manager ("openbox") or none ("bare"): in a new
# patcher a message box "set greeting hello, bang", an object box
# "dict roaddict" and one typed "dict.view" (which becomes the viewer box)
# joined by two lines; locked, a click on the message box shows the row
# "greeting: hello" in the viewer. An object box "dvwindow" opens the
# "Dictionary" window on a double click, its rows drawn.
set -uo pipefail
program=$1 resources=$2 hand=$3 wm=$4

here=$(dirname "$0")
. "$here/x_session.sh"
. "$here/person.sh"
person_session 1280x1024x24 "$wm"

# Places on the canvas, from the patcher window's corner.
message_at=(80 100)
dict_at=(80 180)
viewer_at=(80 260)
owner_at=(300 180)

person_start
await_window "Qor Console"
focus_window "Qor Console" 200 300
"$hand" key ctrl+n >/dev/null
await_window "Untitled1"
read -r pw ph px py <<<"$(geometry Untitled1)"
at() { echo "$((px + $1)),$((py + $2))"; }

# join <from dx dy> <to dx dy>: a line from the outlet at the first box's
# bottom left (22 high) to the inlet at the second's top left.
join() {
  dump Untitled1 "$work/unjoined.xwd"
  "$hand" drag "$(at $(($1 + 10)) $(($2 + 21))):$(at $(($3 + 10)) $(($4 + 5)))" \
    wait 300 click "$(at 500 480)" wait 300 >/dev/null
  line_drawn() {
    dump Untitled1 "$work/joined.xwd" &&
      [ "$(pixels changed "$work/unjoined.xwd" "$work/joined.xwd" "$1" $(($2 + 25)) 20 $(($4 - $2 - 30)))" -gt 20 ]
  }
  await "no line was drawn from $1,$2 to $3,$4" line_drawn "$@"
}

make_box m "set greeting hello, bang" "${message_at[@]}"
make_box n "dict roaddict" "${dict_at[@]}"
make_box n "dict.view" "${viewer_at[@]}"
make_box n "dvwindow" "${owner_at[@]}"
join "${message_at[@]}" "${dict_at[@]}"
join "${dict_at[@]}" "${viewer_at[@]}"
echo "a message box, a dict box and the dict.view box typed and joined"

dump Untitled1 "$work/unlocked.xwd"
"$hand" key ctrl+e >/dev/null
grid_gone() {
  dump Untitled1 "$work/locked.xwd" &&
    [ "$(pixels changed "$work/unlocked.xwd" "$work/locked.xwd" 400 300 120 60)" -gt 10 ]
}
await "the patcher does not lock at Ctrl+E" grid_gone

# The viewer's first row: 20 high at its top. A click that lands while a
# busy machine is still settling the locked canvas does nothing a person
# can see, and the person clicks again (the message sets the same value).
row_shown() {
  dump Untitled1 "$work/shown.xwd" &&
    [ "$(pixels changed "$work/locked.xwd" "$work/shown.xwd" $((viewer_at[0] + 2)) $((viewer_at[1] + 2)) 96 16)" -gt 40 ]
}
for try in 1 2 3; do
  "$hand" click "$(at $((message_at[0] + 30)) $((message_at[1] + 8)))" wait 300 >/dev/null
  for _ in $(seq 50); do row_shown && break 2; sleep 0.1; done
  echo "a click on the message box showed no row within 5 s (try $try)"
done
await "the viewer shows no row after a click on the locked message box" row_shown
echo "the viewer shows the row set through the dict box"

owner_point="$(at $((owner_at[0] + 20)) $((owner_at[1] + 10)))"
"$hand" click "$owner_point" wait 60 click "$owner_point" >/dev/null
await_window Dictionary
rows_shown() { dump Dictionary "$work/dictionary.xwd" && [ "$(pixels count "$work/dictionary.xwd" 0 30 300 120)" -gt 200 ]; }
await "the Dictionary window shows no rows" rows_shown
echo "a double click on dvwindow opened the Dictionary window with its rows"
grep -E "no dictionary named|unknown dictionary element type|could not make dictionaryview" "$work/output.txt" && fail "the viewer said it could not show the dictionary"
exit 0
