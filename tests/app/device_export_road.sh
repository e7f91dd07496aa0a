#!/usr/bin/env bash
# tests/app/device_export_road.sh <qor> <resources> <hand> <wm>
# A project exported as a device, as a person does it, with the pointer
# and keys only, under a window manager ("openbox") or none ("bare"):
# "qor Beat/Beat.qorproj" shows the window "Beat" and opens its top-level
# patcher "main"; the toolbar's Project menu and its "Export Device..."
# row bring up the save dialog proposing "Beat.qdev"; a typed path and
# Return write the device document there: a "qdpf" chunk, then "ptch"
# holding main's document with the rest of the project inside. Started
# again with that file, the program opens it as the device "Beat", its
# canvas the size of main's.
set -uo pipefail
program=$1 resources=$2 hand=$3 wm=$4

here=$(dirname "$0")
. "$here/x_session.sh"
. "$here/person.sh"
person_session 1280x1024x24 "$wm"

mkdir -p "$work/Beat/patchers" "$work/Out"
cat >"$work/Beat/patchers/main.qorpat" <<'DOC'
{ "patcher" : { "rect" : [ 500.0, 100.0, 340.0, 210.0 ], "boxes" : [ ], "lines" : [ ] } }
DOC
cat >"$work/Beat/patchers/helper.qorpat" <<'DOC'
{ "patcher" : { "rect" : [ 500.0, 400.0, 200.0, 100.0 ], "boxes" : [ ], "lines" : [ ] } }
DOC
cat >"$work/Beat/Beat.qorproj" <<'DOC'
{ "name" : "Beat", "autoorganize" : 0, "viewrect" : [ 100.0, 100.0, 300.0, 400.0 ],
  "contents" : { "patchers" : {
    "main.qorpat" : { "kind" : "patcher", "local" : 1, "toplevel" : 1 },
    "helper.qorpat" : { "kind" : "patcher", "local" : 1 } } } }
DOC

person_start "$work/Beat/Beat.qorproj"
await_window Beat
await_window main
read -r mainw mainh _ _ <<<"$(geometry main)"
read -r pw ph px py <<<"$(geometry Beat)"
echo "\"qor Beat/Beat.qorproj\" showed the project window and opened main"

# The toolbar stands over the project's 400-high canvas; the Project menu
# is its second button. Its rows are 20 high from the menu's top, the
# export the fourth after a separator.
top=$((ph - 400))
focus_window Beat 150 $((top + 200))
menu_open $((px + 40)) $((py + top - 16))
menu_choose $((mx + 40)) $((my + 80))
await_window Save
await_focus Save
echo "the Project menu's Export Device... brought up the save dialog"

device="$work/Out/Beat.qdev"
"$hand" wait 300 key ctrl+a type "$device" wait 200 key Return >/dev/null
await "the save dialog wrote no device" test -s "$device"
await_gone Save
python3 - "$device" <<'PY' || fail "the device document is not what the export writes"
import json, struct, sys
data = open(sys.argv[1], "rb").read()
chunks, at = [], 0
while at + 8 <= len(data):
    tag = data[at:at + 4].decode("latin-1")
    n = struct.unpack("<I", data[at + 4:at + 8])[0]
    chunks.append((tag, data[at + 8:at + 8 + n]))
    at += 8 + n
assert at == len(data), "chunks run past the file"
tags = [t for t, _ in chunks]
assert tags in (["qdpf", "ptch"], ["qdpf", "anno", "ptch"]), tags
assert chunks[0][1] in (b"aaaa", b"mmmm", b"iiii"), chunks[0][1]
patcher = json.loads(chunks[-1][1])["patcher"]
assert patcher["rect"][2:] == [340.0, 210.0], patcher["rect"]
items = patcher["project"]["contents"].get("patchers", {})
assert "helper.qorpat" in items and "main.qorpat" not in items, items
PY
echo "the device holds main's document with the rest of the project"

grep -E "doesn't understand|cannot be built|could not|error" "$work/output.txt" &&
  fail "the export posted an error"
person_quit

person_start "$device"
# The window comes to its size once its menu bar is in.
main_sized() { read -r dw dh _ _ <<<"$(geometry Beat)" && [ "$dw $dh" = "$mainw $mainh" ]; }
await "the device did not open the size of main (${mainw}x${mainh})" main_sized
echo "started again with Beat.qdev, the program opened it as the device Beat"
person_quit
exit 0
