# tests/app/person.sh, sourced by the scripts that use the program as a
# person does: only keys and the pointer (XTest, through $hand) go in, and
# only what a person sees comes out (window titles and places, the
# window's pixels, saved files, the console's text copied with its own
# commands). Needs x_session.sh sourced first and $hand set to the XTest
# tool (x_pointer.c).
#
# person_session <screen> <wm>: the test's X server, with the openbox
# window manager running when <wm> is "openbox", none when it is "bare".
person_session() {
  local screen=$1 wm=$2
  if [ "$wm" = openbox ]; then
    x_session_start "$screen" "nothing to drive the program with" xwininfo xwd python3 openbox
    openbox --sm-disable >/dev/null 2>&1 &
    wm_pid=$!
    # Managed once the window manager names itself on the root window.
    local deadline=$((SECONDS + 30))
    until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; do
      [ "$SECONDS" -ge "$deadline" ] && { echo "openbox did not start"; exit 1; }
      sleep 0.05
    done
  else
    x_session_start "$screen" "nothing to drive the program with" xwininfo xwd python3
    wm_pid=""
  fi
  trap person_stop EXIT
}

person_stop() {
  [ -n "${wm_pid:-}" ] && { kill "$wm_pid" 2>/dev/null; wait "$wm_pid" 2>/dev/null; }
  x_session_stop
}

# person_start [documents...]: the program, its output in $work/output.txt.
person_start() {
  HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" QOR_LOGGING=disabled \
    ASAN_OPTIONS=detect_leaks=0 "$work/bin/qor" "$@" >>"$work/output.txt" 2>&1 &
  pid=$!
}

# person_quit: ends the program by its own Quit key and waits for it.
person_quit() {
  "$hand" key ctrl+q >/dev/null
  local deadline=$((SECONDS + 60))
  while kill -0 "$pid" 2>/dev/null; do
    [ "$SECONDS" -ge "$deadline" ] && fail "the program did not end after Ctrl+Q"
    sleep 0.1
  done
  wait "$pid"
  pid=""
}


# geometry <title>: "w h x y" of the mapped window with that title.
geometry() {
  xwininfo -root -tree 2>/dev/null | grep -F "\"$1\":" | head -n 1 |
    sed -n 's/.* \([0-9]*\)x\([0-9]*\)+[-0-9]*+[-0-9]* *+\([-0-9]*\)+\([-0-9]*\).*/\1 \2 \3 \4/p'
}

window_id() {
  xwininfo -root -tree 2>/dev/null | grep -F "\"$1\":" | head -n 1 | awk '{print $1}'
}

# rested [title]: waits until the window (Untitled1 by default) has stopped
# moving and growing (a drawer widens it over a few frames), and leaves its
# place in ww wh wx wy.
rested() {
  local title=${1:-Untitled1} last=""
  read -r ww wh wx wy <<<"$(geometry "$title")"
  while [ "$last" != "$ww $wh $wx $wy" ]; do
    last="$ww $wh $wx $wy"
    sleep 0.3
    read -r ww wh wx wy <<<"$(geometry "$title")"
  done
}

# await <what> <command...>: runs the command until it succeeds, for up to
# 60 seconds, failing the test with <what> otherwise.
await() {
  local what=$1
  shift
  local deadline=$((SECONDS + 60))
  until "$@"; do
    [ -n "$pid" ] && ! kill -0 "$pid" 2>/dev/null && fail "the program ended while waiting: $what"
    [ "$SECONDS" -ge "$deadline" ] && fail "$what$(window_titles)"
    sleep 0.1
  done
}

# The titles of the windows on the display, for a failure's message.
window_titles() {
  printf ' (windows on the display: %s)' "$(xwininfo -root -tree 2>/dev/null |
    sed -n 's/^ *0x[0-9a-f]* "\([^"]*\)".*/"\1"/p' | tr '\n' ' ')"
}

shown() { [ -n "$(geometry "$1")" ]; }
gone() { [ -z "$(geometry "$1")" ]; }
await_window() { await "no window titled \"$1\" was mapped" shown "$1"; }
# focused <title>: the window manager made it the active window. A window is
# mapped before the manager hands it the keys, and keys typed in between
# reach the window that had them. Without a manager that names an active
# window there is nothing to wait for.
focused() {
  local active id
  active=$(xprop -root _NET_ACTIVE_WINDOW 2>/dev/null | sed -n 's/.*# \(0x[0-9a-fA-F]*\).*/\1/p')
  [ -z "$active" ] && return 0
  id=$(window_id "$1")
  [ -n "$id" ] && [ "$((active))" -eq "$((id))" ]
}
await_focus() { await "the window \"$1\" never had the keys" focused "$1"; }
await_gone() { await "the window \"$1\" stayed" gone "$1"; }

# Menus. The toolkit follows a click outside a menu by polling the
# buttons, which a loaded machine can miss; Escape and a click on the
# menu's own rows are events and are never lost. So menus are left with
# Escape, and every step waits for what it did to be seen.
#
# await_menu_bar <title>: the window's bar shows its titles. A window is
# mapped before its bar is filled and painted, and a click on a bar not
# yet filled reaches nothing.
menu_bar_painted() {
  dump "$1" "$work/bar.xwd" && [ "$(pixels count "$work/bar.xwd" 0 0 200 22)" -gt 20 ]
}
await_menu_bar() {
  await "the window \"$1\" showed no menu bar" menu_bar_painted "$1"
}

# menu_open <x> <y>: a click on a bar title or a place that opens a menu;
# once it is mapped, its geometry in mw mh mx my.
menu_open() {
  "$hand" move "$1,$(($2 + 3))" wait 200 click "$1,$2" >/dev/null
  await "no menu opened at $1,$2" shown menu
  # On a loaded machine the menu may still be sized or moved just after it
  # is mapped: its rows are read from where it comes to rest.
  local last="" tries=0
  read -r mw mh mx my <<<"$(geometry menu)"
  while [ "$last" != "$mw $mh $mx $my" ] && [ "$tries" -lt 25 ]; do
    last="$mw $mh $mx $my"
    tries=$((tries + 1))
    sleep 0.2
    read -r mw mh mx my <<<"$(geometry menu)"
  done
}

# menu_choose <x> <y>: the row at (x, y) of the open menu, reached as a
# hand reaches it (the toolkit ignores a release within a quarter second
# of the menu's making); waits for the menu to go.
menu_choose() {
  "$hand" move "$1,$(($2 - 3))" wait 300 move "$1,$2" wait 200 click "$1,$2" >/dev/null
  await "the menu stayed up after its row at $1,$2 was clicked" gone menu
}

# menu_dismiss: the open menu left with nothing chosen.
menu_dismiss() {
  "$hand" key Escape >/dev/null
  await "the menu stayed up after Escape" gone menu
}

# focus_window <title>: a click on its title strip or, without a window
# manager, on the window itself at (dx, dy) from its corner (default 5,5):
# the window gets the keys.
focus_window() {
  local w h x y
  read -r w h x y <<<"$(geometry "$1")"
  "$hand" click "$((x + ${2:-5})),$((y + ${3:-5}))" wait 200 >/dev/null
}

# dump <title> <file>: the window's pixels as an X dump.
dump() {
  xwd -silent -id "$(window_id "$1")" -out "$2" 2>/dev/null
}

# The canvas's pixels at (x, y) from the window's corner, from a dump:
# pixels count <file> <x> <y> <w> <h> prints the number of pixels in that
# rectangle that differ from its most common colour (text, lines, frames);
# region_pixels.py tells its other counts.
pixels() {
  python3 "$(dirname "${BASH_SOURCE[0]}")/region_pixels.py" "$@"
}

# make_box <key> <text> <dx> <dy>: in Untitled1, the key with the pointer
# over the place (at <dx> <dy>, which the script defines, gives its screen
# point), the text typed, Return; waits for the window's pixels there to
# change.
make_box() {
  local key=$1 text=$2 dx=$3 dy=$4
  dump Untitled1 "$work/before.xwd"
  "$hand" move "$(at "$dx" "$dy")" wait 200 click "$(at "$dx" "$dy")" wait 200 \
    key "$key" wait 300 type "$text" wait 200 key Return wait 300 >/dev/null
  box_drawn() {
    dump Untitled1 "$work/after.xwd" &&
      [ "$(pixels changed "$work/before.xwd" "$work/after.xwd" "$((dx - 10))" "$((dy - 10))" 140 40)" -gt 40 ]
  }
  await "no box was drawn after \"$key\" and \"$text\" at $dx,$dy" box_drawn
}

# console_text: what the console shows, copied with its own Select All
# and Copy keys and read back from the clipboard.
console_text() {
  local w h x y
  read -r w h x y <<<"$(geometry "Qor Console")"
  "$hand" click "$((x + w / 2)),$((y + h / 2))" wait 300 key ctrl+a wait 200 key ctrl+c wait 300 \
    clipboard - 2>/dev/null
}
