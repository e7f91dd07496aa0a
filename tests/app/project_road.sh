#!/usr/bin/env bash
# tests/app/project_road.sh <qor> <resources> <hand>
# A project as a person opens it, under a window manager: "qor
# Beat/Beat.qorproj" opens the project, whose top-level patcher "main"
# appears in a window of its own; the abstraction "helper" that lies
# beside the project file, not beside the patcher, is found through the
# project, so the console says nothing of it; Ctrl+Q ends the program with
# the project file still whole.
set -uo pipefail
program=$1 resources=$2 hand=$3

here=$(dirname "$0")
. "$here/x_session.sh"
. "$here/person.sh"
person_session 1280x1024x24 openbox

mkdir -p "$work/Beat/patchers"
cat >"$work/Beat/patchers/main.qorpat" <<'DOC'
{ "patcher" : { "rect" : [ 100.0, 100.0, 400.0, 300.0 ], "boxes" : [ { "box" : { "id" : "obj-1",
  "qorclass" : "newobj", "patching_rect" : [ 30.0, 30.0, 80.0, 22.0 ], "text" : "helper" } } ],
  "lines" : [ ] } }
DOC
cat >"$work/Beat/helper.qorpat" <<'DOC'
{ "patcher" : { "rect" : [ 0.0, 0.0, 200.0, 100.0 ], "boxes" : [ ], "lines" : [ ] } }
DOC
cat >"$work/Beat/Beat.qorproj" <<'DOC'
{ "name" : "Beat", "readonly" : 0, "contents" : { "patchers" : { "main.qorpat" :
  { "kind" : "patcher", "local" : 1, "toplevel" : 1 } } } }
DOC
cp "$work/Beat/Beat.qorproj" "$work/before.qorproj"

person_start "$work/Beat/Beat.qorproj"
await_window main
echo "\"qor Beat/Beat.qorproj\" opened the project's patcher main"
await_window "Qor Console"
said=$(console_text)
grep -qi "helper" <<<"$said" && fail "the console spoke of the abstraction beside the project file: $said"
grep -qi "can't open project\|not in its project folder" <<<"$said" && fail "the project was refused: $said"
echo "the abstraction beside the project file was found through the project"

person_quit
python3 -c 'import json,sys; json.load(open(sys.argv[1]))' "$work/Beat/Beat.qorproj" ||
  fail "the project file is no longer a whole document"
cmp -s "$work/before.qorproj" "$work/Beat/Beat.qorproj" || fail "opening the project rewrote its file without a change"
echo "quit cleanly, the project file as it was"
