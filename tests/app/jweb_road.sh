#!/usr/bin/env bash
# tests/app/jweb_road.sh <qor> <resources> <hand> <wm>
# The web-view box as a person reaches it, with keys and the pointer only,
# under a window manager ("openbox") or none ("bare"): a document saved
# locked and named on the command line shows its page's green with no key
# pressed; then in a new patcher an
# object box typed "jweb @url file://.../page.html" becomes the web-view
# box, which shows its grey placeholder while the patcher is unlocked;
# Ctrl+E locks the patcher and the page's green shows in the box; Ctrl+E
# again brings the placeholder back.
set -uo pipefail
program=$1 resources=$2 hand=$3 wm=$4

here=$(dirname "$0")
. "$here/x_session.sh"
. "$here/person.sh"
person_session 1280x1024x24 "$wm"

[ -x "$(dirname "$program")/qor-webview" ] || { echo "no web-view helper beside the program"; exit 77; }
printf '%s' "<html><head><title>Green</title></head><body style='margin:0;background:#00c000'></body></html>" \
  >"$work/page.html"

printf '%s' '{ "patcher" : { "fileversion" : 1, "classnamespace" : "box", "rect" : [ 40.0, 40.0, 480.0, 400.0 ],
  "locked" : 1, "boxes" : [ { "box" : { "id" : "obj-1", "qorclass" : "jweb", "numinlets" : 1, "numoutlets" : 1,
  "patching_rect" : [ 10.0, 10.0, 440.0, 340.0 ], "url" : "file://'"$work"'/page.html" } } ], "lines" : [ ] } }' \
  >"$work/saved.qorpat"

box_at=(60 80)

person_start "$work/saved.qorpat"
await_window "saved"
saved_page() { dump saved "$work/saved.xwd" && [ "$(pixels near "$work/saved.xwd" 80 120 260 160 0 192 0)" -gt 20000 ]; }
await "the document saved locked does not show its page's green" saved_page
echo "the document saved locked shows its page without an unlock"
await_window "Qor Console"
focus_window "Qor Console" 200 300
"$hand" key ctrl+n >/dev/null
await_window "Untitled1"
read -r pw ph px py <<<"$(geometry Untitled1)"
at() { echo "$((px + $1)),$((py + $2))"; }

"$hand" move "$(at "${box_at[@]}")" wait 200 click "$(at "${box_at[@]}")" wait 200 \
  key n wait 300 type "jweb @url file://$work/page.html" wait 200 key Return wait 300 \
  click "$(at 600 500)" wait 300 >/dev/null
# inside <dump> <R G B>: pixels of that colour inside the box.
inside() { pixels near "$1" $((box_at[0] + 20)) $((box_at[1] + 40)) 260 160 "${@:2}"; }
placeholder() { dump Untitled1 "$work/unlocked.xwd" && [ "$(inside "$work/unlocked.xwd" 221 221 221)" -gt 20000 ]; }
await "the typed object box shows no web-view placeholder" placeholder
echo "the typed object box became a web-view box showing its placeholder"

"$hand" key ctrl+e >/dev/null
page() { dump Untitled1 "$work/locked.xwd" && [ "$(inside "$work/locked.xwd" 0 192 0)" -gt 20000 ]; }
await "the locked patcher does not show the page's green in the box" page
echo "locked, the box shows the page"

"$hand" key ctrl+e >/dev/null
await "unlocked again, the placeholder does not come back" placeholder
echo "unlocked again, the placeholder is back"
exit 0
