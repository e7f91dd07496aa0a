#!/usr/bin/env bash
# tests/app/lesson_road.sh <qor> <resources> <hand> <wm>
# A lesson as a person opens it, under a window manager ("openbox") or none
# ("bare"): "qor intro.qorlesson" opens an untitled copy of the lesson's
# start patcher, "lesson Colour Bars", whose drawer shows the lesson window
# with the movie; a click on the play button starts the lesson, so the
# step's panel appears over the work patcher and the button shows pause;
# the next button moves to the last step; Ctrl+Q ends the program, the
# start patcher's file as it was.
set -uo pipefail
program=$1 resources=$2 hand=$3 wm=$4

command -v gst-launch-1.0 >/dev/null || { echo "no GStreamer to make the lesson's movie"; exit 77; }

here=$(dirname "$0")
. "$here/x_session.sh"
. "$here/person.sh"
person_session 1280x1024x24 "$wm"

mkdir -p "$work/Intro"
gst-launch-1.0 -q videotestsrc num-buffers=120 pattern=smpte ! \
  video/x-raw,width=320,height=240,framerate=30/1 ! theoraenc ! oggmux ! \
  filesink location="$work/Intro/bars.ogg" >/dev/null 2>&1 || { echo "GStreamer cannot make the movie"; exit 77; }
cat >"$work/Intro/start.qorpat" <<'DOC'
{ "patcher" : { "rect" : [ 100.0, 100.0, 500.0, 400.0 ], "boxes" : [ { "box" : { "id" : "obj-1",
  "qorclass" : "newobj", "patching_rect" : [ 30.0, 30.0, 80.0, 22.0 ], "text" : "print hello" } } ],
  "lines" : [ ] } }
DOC
cat >"$work/Intro/intro.qorlesson" <<'DOC'
{ "metadata": { "title": "Colour Bars", "description": "Watch the colour bars", "level": "intro" },
  "files": { "start_patcher": "start.qorpat", "movie": "bars.ogg" },
  "steps": [ { "start": 0, "description": "The first two seconds.", "comment": "Look at the colours." },
             { "start": "0:02:00", "description": "The last two seconds.", "comment": "Nearly done." } ] }
DOC
cp "$work/Intro/start.qorpat" "$work/before.qorpat"

person_start "$work/Intro/intro.qorlesson"
await_window "lesson Colour Bars"
rested "lesson Colour Bars"
echo "\"qor intro.qorlesson\" opened the work patcher \"lesson Colour Bars\""

# The movie in the drawer: the bars' yellow in the window's right part.
drawer=$((ww * 38 / 100))
[ "$drawer" -gt 500 ] && drawer=500
movie_shown() {
  dump "lesson Colour Bars" "$work/intro.xwd" &&
    [ "$(pixels near "$work/intro.xwd" $((ww - drawer)) 0 "$drawer" "$wh" 255 255 0)" -gt 1000 ]
}
await "the lesson window in the drawer showed no movie" movie_shown
# The drawer may still have been sliding open: the layout is read once the
# window has come to rest.
rested "lesson Colour Bars"
drawer=$((ww * 38 / 100))
[ "$drawer" -gt 500 ] && drawer=500
await "the lesson window in the drawer showed no movie once at rest" movie_shown
top=$(pixels top "$work/intro.xwd" $((ww - drawer)) 0 "$drawer" "$wh" 255 255 0)
echo "the drawer holds the lesson window with its movie"

# The transport row lies under the movie (320 x 240 fitted to the drawer).
row=$((top + (drawer - 6) * 240 / 320 + 24))
play_x=$((ww - drawer + 71)) play_y=$((row + 21))
"$hand" click $((wx + play_x)),$((wy + play_y)) wait 1500 >/dev/null
started() {
  dump "lesson Colour Bars" "$work/started.xwd" &&
    [ "$(pixels changed "$work/intro.xwd" "$work/started.xwd" $((play_x - 21)) $((play_y - 21)) 42 42)" -gt 40 ] &&
    [ "$(pixels changed "$work/intro.xwd" "$work/started.xwd" $((ww - drawer - 260)) 0 250 200)" -gt 200 ]
}
await "the play button did not start the lesson" started
echo "the play button started the lesson: pause shown, the step's panel over the work patcher"

# The next button on the right of the transport row: the last step.
next_x=$((ww - 75))
dump "lesson Colour Bars" "$work/before_next.xwd"
"$hand" click $((wx + next_x)),$((wy + row + 21)) wait 1000 >/dev/null
moved_on() {
  dump "lesson Colour Bars" "$work/next.xwd" &&
    [ "$(pixels changed "$work/before_next.xwd" "$work/next.xwd" $((ww - drawer)) $((row + 45)) "$drawer" 40)" -gt 20 ]
}
await "the next button did not show the next step's text" moved_on
echo "the next button moved to the last step"

# The movie's end brings the completion panel; then the keys go to the
# work patcher's canvas, away from the drawer.
sleep 3
focus_window "lesson Colour Bars" 200 300
person_quit
cmp -s "$work/before.qorpat" "$work/Intro/start.qorpat" || fail "the start patcher's file was changed"
grep -a -E "can't open|AddressSanitizer|runtime error" "$work/output.txt" && fail "the program reported a fault"
echo "quit cleanly, the start patcher's file as it was"
exit 0
