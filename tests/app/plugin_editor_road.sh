#!/usr/bin/env bash
# tests/app/plugin_editor_road.sh <qor> <resources> <hand> <wm> <host box> <LV2 bundle> <document>
# A plug-in's editor as a person reaches it, under a window manager
# ("openbox") or none ("bare"): the document holds an object box that plays
# the audio engine's plug-in box over the test LV2 gain plug-in; a double
# click on it (the document opens locked) opens the editor window "QorTestGain" at (100, 100),
# the generic editor's two "Gain" sliders drawn in it; a second double
# click raises the same window and makes no other. Under the window
# manager its close (Alt+F4) takes the window away and the box hears
# "windowclosing"; the next double click opens it again at its place.
set -uo pipefail
program=$1 resources=$2 hand=$3 wm=$4 host=$5 bundle=$6 document=$7

here=$(dirname "$0")
. "$here/x_session.sh"
. "$here/person.sh"
person_session 1280x1024x24 "$wm"
mkdir -p "$work/bin/resources/externals" "$work/home/.lv2"
cp "$host" "$work/bin/resources/externals/"
cp -r "$bundle" "$work/home/.lv2/"

title="Plug-in Host"
person_start "$document"
await_window "$title"
await_menu_bar "$title"
focus_window "$title" 200 150
read -r pw ph px py <<<"$(geometry "$title")"
# The box, on the canvas under the menu bar and inside the toolbars; a
# document opened from its file is locked.
box_point="$((px + 104)),$((py + 108))"

editor=QorTestGain
double_click() { "$hand" move "$box_point" wait 200 click "$box_point" wait 60 click "$box_point" wait 300 >/dev/null; }
# sliders_drawn: the editor's two rows (a slider and its value box each)
# stand out from its background.
sliders_drawn() {
  dump "$editor" "$work/editor.xwd" &&
    [ "$(pixels count "$work/editor.xwd" 10 5 400 35)" -gt 200 ] &&
    [ "$(pixels count "$work/editor.xwd" 10 45 400 35)" -gt 200 ]
}
# at_place: the editor's client area is at (100, 100), or, under a window
# manager, just inside the frame the manager put there.
at_place() {
  local w h x y
  read -r w h x y <<<"$(geometry "$editor")"
  if [ "$wm" = bare ]; then
    [ "$x" -eq 100 ] && [ "$y" -eq 100 ]
  else
    [ "$x" -ge 100 ] && [ "$x" -le 140 ] && [ "$y" -ge 100 ] && [ "$y" -le 160 ]
  fi
}
editors() { xwininfo -root -tree 2>/dev/null | grep -cF "\"$editor\":"; }

double_click
await_window "$editor"
await "the editor window shows no sliders" sliders_drawn
await "the editor window is not at (100, 100): $(geometry "$editor")" at_place
echo "a double click on the locked box opened the plug-in's editor with its sliders"

focus_window "$title" 200 150
double_click
sleep 1
[ "$(editors)" -eq 1 ] || fail "a second double click made another editor window"
echo "a second double click raised the one editor window"

if [ "$wm" = openbox ]; then
  focus_window "$editor" 200 -10
  "$hand" key alt+F4 >/dev/null
  await_gone "$editor"
  heard() { grep -q "qortest.pluginhost: windowclosing" "$work/output.txt"; }
  await "the box never heard \"windowclosing\" when the window manager closed the editor" heard
  echo "the window manager's close took the editor away and told the box"
  focus_window "$title" 200 150
  double_click
  await_window "$editor"
  await "the editor window is not at (100, 100) again: $(geometry "$editor")" at_place
  await "the reopened editor window shows no sliders" sliders_drawn
  echo "the next double click opened the editor at its place again"
fi
grep -E "no plug-in wrapper|not a valid plug-in format|plugin file not found" "$work/output.txt" &&
  fail "the plug-in could not be loaded"
exit 0
