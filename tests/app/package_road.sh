#!/usr/bin/env bash
# tests/app/package_road.sh <qor> <resources> <hand> <wm>
# A package as a person installs it, under a window manager ("openbox")
# or none ("bare"): "qor Tools.qorpack", an archive made by zip of the
# folder "Tools-1.2", installs the package as "Tools" in the installation
# folder "Packages" of the user's product folder, with no staging folder
# left; at the next start a patcher whose box names the package's
# abstraction "toolhelper" finds it, so the console says nothing of it;
# Ctrl+Q ends the program each time.
set -uo pipefail
program=$1 resources=$2 hand=$3 wm=$4

here=$(dirname "$0")
. "$here/x_session.sh"
. "$here/person.sh"
person_session 1280x1024x24 "$wm"
command -v zip >/dev/null || { echo "no zip to make the package archive with"; exit 77; }

mkdir -p "$work/src/Tools-1.2/patchers"
echo '{ "name" : "Tools", "version" : "1.2.0" }' >"$work/src/Tools-1.2/package-info.json"
cat >"$work/src/Tools-1.2/patchers/toolhelper.qorpat" <<'DOC'
{ "patcher" : { "rect" : [ 0.0, 0.0, 200.0, 100.0 ], "boxes" : [ ], "lines" : [ ] } }
DOC
(cd "$work/src" && zip -qr "$work/Tools.qorpack" Tools-1.2) || fail "zip could not make the archive"
cat >"$work/main.qorpat" <<'DOC'
{ "patcher" : { "rect" : [ 100.0, 100.0, 400.0, 300.0 ], "boxes" : [ { "box" : { "id" : "obj-1",
  "qorclass" : "newobj", "patching_rect" : [ 30.0, 30.0, 80.0, 22.0 ], "text" : "toolhelper" } } ],
  "lines" : [ ] } }
DOC

installed="$work/home/Documents/qor/Packages"
person_start "$work/Tools.qorpack"
installed_now() { [ -f "$installed/Tools/patchers/toolhelper.qorpat" ]; }
await "the package was not installed as $installed/Tools" installed_now
await_window "Qor Console"
said=$(console_text)
grep -qi "can't install package\|package installer" <<<"$said" && fail "the install was refused: $said"
[ -e "$installed/Tools-1.2" ] && fail "the archive's top folder was kept under its own name"
ls -a "$installed" | grep -q "^\.qorinstall" && fail "a staging folder was left in $installed"
echo "\"qor Tools.qorpack\" installed the package as Packages/Tools"
person_quit

person_start "$work/main.qorpat"
await_window main
await_window "Qor Console"
said=$(console_text)
grep -qi "toolhelper" <<<"$said" && fail "the console spoke of the package's abstraction: $said"
echo "at the next start the package's abstraction was found by name"
person_quit
echo "quit cleanly, the package in place"
