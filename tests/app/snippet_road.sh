#!/usr/bin/env bash
# tests/app/snippet_road.sh <qor> <resources> <hand> <wm>
# Saving a snippet as a person does, with the pointer and keys only, under
# a window manager ("openbox") or none ("bare"): in a new patcher an
# object box is made and selected; the bottom toolbar's snippet button
# opens the save-by-name strip beside it, its field holding the proposed
# name "snippet-print001" and its caption drawn; a typed name and Return
# write "<name>.qorsnip" into the user's snippets folder, a patcher
# document holding the box and its "snippetinfo", and the strip fades.
set -uo pipefail
program=$1 resources=$2 hand=$3 wm=$4

here=$(dirname "$0")
. "$here/x_session.sh"
. "$here/person.sh"
person_session 1280x1024x24 "$wm"
mkdir -p "$work/home/Documents"

person_start
await_window "Qor Console"
focus_window "Qor Console" 200 300
"$hand" key ctrl+n >/dev/null
await_window "Untitled1"
read -r pw ph px py <<<"$(geometry Untitled1)"
at() { echo "$((px + $1)),$((py + $2))"; }

make_box n print 100 150
"$hand" click "$(at 300 400)" wait 300 key ctrl+a wait 300 >/dev/null

# The bottom toolbar slides in near the window's bottom edge; the snippet
# button stands right of the find button.
button_x=256 button_y=$((ph - 18))
"$hand" move "$(at 175 $((ph - 5)))" wait 1500 >/dev/null
dump Untitled1 "$work/before.xwd"
"$hand" move "$(at "$button_x" "$button_y")" wait 300 click "$(at "$button_x" "$button_y")" wait 800 >/dev/null
strip_shown() {
  dump Untitled1 "$work/strip.xwd" &&
    [ "$(pixels changed "$work/before.xwd" "$work/strip.xwd" $((button_x + 14)) $((button_y - 12)) 290 24)" -gt 200 ]
}
await "the snippet button showed no strip beside it" strip_shown
echo "the snippet button showed the save-by-name strip beside it"

"$hand" type road wait 200 key Return wait 800 >/dev/null
file="$work/home/Documents/qor/snippets/road.qorsnip"
saved() { [ -s "$file" ]; }
await "Return wrote no snippet file" saved
grep -q '"snippetinfo"' "$file" || fail "the snippet file holds no snippetinfo"
grep -q '"print"' "$file" || fail "the snippet file lacks the selected box"
echo "Return wrote road.qorsnip with the box and its snippet information"

strip_gone() {
  dump Untitled1 "$work/after.xwd" &&
    [ "$(pixels changed "$work/before.xwd" "$work/after.xwd" $((button_x + 60)) $((button_y - 12)) 200 24)" -lt 40 ]
}
await "the strip stayed after its result" strip_gone
echo "the strip faded after showing its result"
grep -E "snippet not saved" "$work/output.txt" && fail "the snippet was not saved"
exit 0
