#!/usr/bin/env bash
# tests/app/menubar_road.sh <qor> <resources> <hand> <wm>
# A patch's own menu bar as a person reaches it, with the pointer only,
# under a window manager ("openbox") or none ("bare"): a click on the
# message box "1" joined to a "menubar" box puts the patch's menus (File,
# Edit, Tools, Window, Help) in place of the program's; Tools > Hello
# sends its number to a "print" box; File > Show Qor Menus brings the
# program's own bar back.
set -uo pipefail
program=$1 resources=$2 hand=$3 wm=$4

here=$(dirname "$0")
. "$here/x_session.sh"
. "$here/person.sh"
person_session 1280x1024x24 "$wm"

cp "$here/fixtures/menubar.qorpat" "$work/menubar.qorpat"
person_start "$work/menubar.qorpat"
await_window "Own Menus"
await_menu_bar "Own Menus"
read -r pw ph px py <<<"$(geometry "Own Menus")"
dump "Own Menus" "$work/before.xwd"

# The message box "1" at (30, 30) of the locked patcher's canvas.
"$hand" click $((px + 83)),$((py + 99)) wait 300 >/dev/null
bar_changed() {
  dump "Own Menus" "$work/shown.xwd" &&
    [ "$(pixels changed "$work/before.xwd" "$work/shown.xwd" 100 0 300 22)" -gt 40 ]
}
await "the patch's menu bar did not replace the program's" bar_changed
echo "the message box 1 showed the patch's own menu bar"

# Tools, the third title; Hello its first row.
menu_open $((px + 128)) $((py + 11))
menu_choose $((mx + 35)) $((my + 11))

# File > Show Qor Menus: the eighth row, below two separators.
menu_open $((px + 24)) $((py + 11))
menu_choose $((mx + 60)) $((my + 136))
bar_back() {
  dump "Own Menus" "$work/after.xwd" &&
    [ "$(pixels changed "$work/before.xwd" "$work/after.xwd" 100 0 300 22)" -lt 10 ]
}
await "File > Show Qor Menus did not bring the program's bar back" bar_back
echo "File > Show Qor Menus brought the program's own bar back"

printed() { console_text | grep -q "chosen.*1"; }
await "choosing Tools > Hello printed nothing" printed
echo "Tools > Hello sent its number 1 from the menu's outlet"
grep -E "AddressSanitizer|runtime error" "$work/output.txt" && fail "the program reported a memory error"
exit 0
