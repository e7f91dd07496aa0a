#!/usr/bin/env bash
# tests/app/project_window_road.sh <qor> <resources> <hand> <wm>
# The project window as a person uses it, with the pointer and keys only,
# under a window manager ("openbox") or none ("bare"): "qor
# Beat/Beat.qorproj" shows the window "Beat" with its two patchers; a
# double click on "main.qorpat" opens the patcher "main"; the toolbar's
# details button shows the pane under the tree; the Delete key on
# "second.qorpat" takes it out of the project, which writes its file back
# without it; Ctrl+Q ends the program with the project file whole.
set -uo pipefail
program=$1 resources=$2 hand=$3 wm=$4

here=$(dirname "$0")
. "$here/x_session.sh"
. "$here/person.sh"
person_session 1280x1024x24 "$wm"

mkdir -p "$work/Beat/patchers"
for name in main second; do
  cat >"$work/Beat/patchers/$name.qorpat" <<'DOC'
{ "patcher" : { "rect" : [ 500.0, 100.0, 300.0, 200.0 ], "boxes" : [ ], "lines" : [ ] } }
DOC
done
cat >"$work/Beat/Beat.qorproj" <<'DOC'
{ "name" : "Beat", "autoorganize" : 0, "viewrect" : [ 100.0, 100.0, 300.0, 400.0 ],
  "contents" : { "patchers" : {
    "main.qorpat" : { "kind" : "patcher", "local" : 1 },
    "second.qorpat" : { "kind" : "patcher", "local" : 1 } } } }
DOC

person_start "$work/Beat/Beat.qorproj"
await_window Beat
read -r pw ph px py <<<"$(geometry Beat)"
at() { echo "$((px + $1)),$((py + $2))"; }
# Places in the window: the canvas is the project's 400 high at the
# window's bottom, under the toolbar (and a menu bar where the window has
# one); the rows are 24 high under the header, the details button is the
# toolbar's eighth.
top=$((ph - 400))
details_button=(203 $((top - 16)))
main_row=(80 $((top + 37)))
second_row=(80 $((top + 61)))
rows_shown() { dump Beat "$work/rows.xwd" && [ "$(pixels count "$work/rows.xwd" 40 "$((main_row[1] - 8))" 120 40)" -gt 40 ]; }
await "the project window shows no rows" rows_shown
echo "\"qor Beat/Beat.qorproj\" showed the project window with its patchers"

"$hand" click "$(at "${main_row[@]}")" wait 60 click "$(at "${main_row[@]}")" >/dev/null
await_window main
echo "a double click on main.qorpat opened its patcher"

"$hand" click "$(at "${second_row[@]}")" wait 300 >/dev/null
dump Beat "$work/nodetails.xwd"
"$hand" click "$(at "${details_button[@]}")" wait 300 >/dev/null
pane_shown() {
  dump Beat "$work/details.xwd" &&
    [ "$(pixels changed "$work/nodetails.xwd" "$work/details.xwd" 2 $((ph - 110)) 200 60)" -gt 100 ]
}
await "the details button showed no pane" pane_shown
echo "the toolbar's details button showed the pane under the tree"

"$hand" click "$(at "${second_row[@]}")" wait 300 key Delete wait 300 >/dev/null
removed() { ! grep -q "second.qorpat" "$work/Beat/Beat.qorproj"; }
await "the Delete key left second.qorpat in the project file" removed
grep -q "main.qorpat" "$work/Beat/Beat.qorproj" || fail "the project file lost main.qorpat"
echo "the Delete key took second.qorpat out of the project"

grep -E "doesn't understand|could not make the project" "$work/output.txt" && fail "the window's commands went astray"
person_quit
python3 -c 'import json,sys; json.load(open(sys.argv[1]))' "$work/Beat/Beat.qorproj" ||
  fail "the project file is no longer a whole document"
echo "quit cleanly, the project file whole"
exit 0
