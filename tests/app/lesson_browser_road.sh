#!/usr/bin/env bash
# tests/app/lesson_browser_road.sh <qor> <resources> <hand> <wm>
# The lessons sidebar as a person reaches it, under a window manager
# ("openbox") or none ("bare"): in a new patcher, View > Lessons Sidebar
# widens the window with the drawer listing the installation's lessons
# (the level's header and squares, a row per lesson); choosing it again
# puts the sidebar away, and once more shows it; a click on the row
# of "Colour Bars" opens its work patcher "lesson Colour Bars" with the
# lesson window; Ctrl+Q ends the program.
set -uo pipefail
program=$1 resources=$2 hand=$3 wm=$4

command -v gst-launch-1.0 >/dev/null || { echo "no GStreamer to make the lesson's movie"; exit 77; }

here=$(dirname "$0")
. "$here/x_session.sh"
. "$here/person.sh"
person_session 1280x1024x24 "$wm"

# The installation's lessons folder, a lesson in a folder of its own.
lessons="$work/bin/resources/lessons/Intro"
mkdir -p "$lessons"
gst-launch-1.0 -q videotestsrc num-buffers=60 pattern=smpte ! \
  video/x-raw,width=320,height=240,framerate=30/1 ! theoraenc ! oggmux ! \
  filesink location="$lessons/bars.ogg" >/dev/null 2>&1 || { echo "GStreamer cannot make the movie"; exit 77; }
cat >"$lessons/start.qorpat" <<'DOC'
{ "patcher" : { "rect" : [ 100.0, 100.0, 500.0, 400.0 ], "boxes" : [ ], "lines" : [ ] } }
DOC
cat >"$lessons/intro.qorlesson" <<'DOC'
{ "metadata": { "title": "Colour Bars", "description": "Watch the colour bars", "level": "intro",
                "id": "colour-bars", "estimated_time": 5 },
  "files": { "start_patcher": "start.qorpat", "movie": "bars.ogg" },
  "steps": [ { "start": 0, "description": "The bars." } ] }
DOC

person_start
await_window "Qor Console"
focus_window "Qor Console" 200 300
"$hand" key ctrl+n >/dev/null
await_window "Untitled1"
await_menu_bar Untitled1
read -r pw ph px py <<<"$(geometry Untitled1)"

# View > Lessons Sidebar: the thirteenth row, below two separators.
choose_lessons_sidebar() {
  menu_open $((px + 129)) $((py + 12))
  menu_choose $((mx + 50)) $((my + 238))
}
choose_lessons_sidebar
wider() { read -r w _ _ _ <<<"$(geometry Untitled1)"; [ "$w" -gt $((pw + 100)) ]; }
await "the window did not widen for the lessons sidebar" wider
rested
# The drawer (320 wide at the window's right) shows the lesson's row: a
# band of the row colour across its width, below the level's header.
row_drawn() {
  read -r ww _ _ _ <<<"$(geometry Untitled1)"
  dump Untitled1 "$work/sidebar.xwd" &&
    [ "$(pixels count "$work/sidebar.xwd" $((ww - 300)) 60 280 200)" -gt 200 ]
}
await "the lessons sidebar shows no lesson" row_drawn
echo "View > Lessons Sidebar listed the installation's lesson in the drawer"

choose_lessons_sidebar
narrower() { read -r w _ _ _ <<<"$(geometry Untitled1)"; [ "$w" -lt "$ww" ]; }
await "the lessons sidebar stayed open when chosen again" narrower
# The drawer slides shut: a person waits until it has, before choosing it
# again (on a busy machine the slide takes a while).
closed() { read -r w _ _ _ <<<"$(geometry Untitled1)"; [ "$w" -le $((pw + 2)) ]; }
await "the lessons sidebar did not close all the way" closed
echo "choosing it again put the sidebar away"

choose_lessons_sidebar
await "the window did not widen for the lessons sidebar again" wider
await "the lessons sidebar shows no lesson when shown again" row_drawn
rested
# The row lies under the level's header and squares.
"$hand" click $((wx + ww - 200)),$((wy + 160)) wait 500 >/dev/null
await_window "lesson Colour Bars"
echo "a click on the lesson's row opened its work patcher \"lesson Colour Bars\""

person_quit
grep -a -E "can't open|AddressSanitizer|runtime error" "$work/output.txt" && fail "the program reported a fault"
echo "quit cleanly"
exit 0
