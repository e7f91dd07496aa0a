#!/usr/bin/env bash
# tests/app/console_place.sh <qor> <resources> <x_pointer> <checker> <manager>
# The program started with no document in a fresh home folder, as a new
# user starts it, on a 1280 x 1024 screen, under a window manager
# (<manager> "openbox") or none ("none"). The console it shows at start-up
# lies wholly inside the work area, the window manager's frame included,
# and shows no line (its pixels, read by the checker). Ended by SIGTERM,
# as a logout ends it, and started again, the console is where it was to
# the pixel; quit with the application menu's last item (Quit) and
# started again, likewise. Neither ending posts an error.
set -uo pipefail
program=$1 resources=$2 pointer=$3 checker=$4 manager=$5

. "$(dirname "$0")/x_session.sh"
hand=$pointer
. "$(dirname "$0")/person.sh"
tools=(xwininfo xwd xprop python3)
[ "$manager" = none ] || tools+=("$manager")
x_session_start 1280x1024x24 "nothing to look at the windows with" "${tools[@]}"
settings="$work/home/.config/Vantrell/qor/Settings"


if [ "$manager" != none ]; then
  HOME="$work" "$manager" --sm-disable >"$work/manager.txt" 2>&1 &
  manager_pid=$!
  trap 'kill "$manager_pid" 2>/dev/null; wait "$manager_pid" 2>/dev/null; x_session_stop' EXIT
  # The manager is ready once it names itself on the root window.
  for _ in $(seq 300); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
    sleep 0.1
  done
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" ||
    fail "$manager did not start: $(cat "$work/manager.txt")"
fi

start() {
  HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" QOR_LOGGING=disabled \
    ASAN_OPTIONS=detect_leaks=0 "$work/bin/qor" >"$work/output.txt" 2>&1 &
  pid=$!
}

# Waits for the program to end by itself; its status must be 0.
await_end() {
  local deadline=$((SECONDS + 60))
  while kill -0 "$pid" 2>/dev/null; do
    [ "$SECONDS" -lt "$deadline" ] || fail "the program did not end after $1"
    sleep 0.1
  done
  wait "$pid"
  local status=$?
  pid=""
  [ "$status" = 0 ] || fail "the program ended with status $status after $1"
  ! grep -E "^(error|bug): " "$work/output.txt" >/dev/null ||
    fail "the program posted an error as it ended after $1"
}

# The console's window id, its place "x y width height" (the window's own,
# inside any frame) and the frame "left right top bottom".
console_id() {
  xwininfo -root -tree 2>/dev/null | grep -F '"Qor Console"' | head -n 1 | awk '{print $1}'
}
place_of() {
  xwininfo -id "$1" 2>/dev/null | awk '
    /Absolute upper-left X/ {x = $4} /Absolute upper-left Y/ {y = $4}
    /Width:/ {w = $2} /Height:/ {h = $2} /Map State: IsViewable/ {v = 1}
    END {if (v) print x, y, w, h}'
}
frame_of() {
  xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= *\([0-9]*\), *\([0-9]*\), *\([0-9]*\), *\([0-9]*\).*/\1 \2 \3 \4/p'
}

# Waits for the console to be mapped at a place that meets <check> (a
# function given the id, the place and the frame; answers 0 when met);
# sets $id and $place.
await_console() {
  local check=$1 deadline=$((SECONDS + 60))
  verdict="no window titled \"Qor Console\" was mapped"
  while [ "$SECONDS" -lt "$deadline" ]; do
    kill -0 "$pid" 2>/dev/null || fail "the program ended before its console showed"
    id=$(console_id)
    if [ -n "$id" ]; then
      place=$(place_of "$id")
      [ -n "$place" ] && "$check" "$id" "$place" "$(frame_of "$id")" && return 0
    fi
    sleep 0.1
  done
  fail "$verdict"
}

# The work area: the window manager's, else the screen.
read -r area_x area_y area_w area_h <<<"$(xprop -root _NET_WORKAREA 2>/dev/null |
  sed -n 's/.*= *\([0-9]*\), *\([0-9]*\), *\([0-9]*\), *\([0-9]*\).*/\1 \2 \3 \4/p')"
if [ -z "${area_w:-}" ]; then
  area_x=0 area_y=0 area_w=1280 area_h=1024
fi

inside_work_area() {
  local x y w h left=0 right=0 top=0 bottom=0
  read -r x y w h <<<"$2"
  [ -n "$3" ] && read -r left right top bottom <<<"$3"
  # Under a manager the frame is there once the window is framed.
  if [ "$manager" != none ] && [ -z "$3" ]; then
    verdict="the window manager never told the console's frame"
    return 1
  fi
  if [ $((x - left)) -lt "$area_x" ] || [ $((y - top)) -lt "$area_y" ] ||
     [ $((x + w + right)) -gt $((area_x + area_w)) ] ||
     [ $((y + h + bottom)) -gt $((area_y + area_h)) ]; then
    verdict="the console at $x,$y ${w}x$h (frame $left $right $top $bottom) leaves the work area $area_x,$area_y ${area_w}x$area_h"
    return 1
  fi
}

at_first_place() {
  [ "$2" = "$first" ] && return 0
  verdict="the console came back at $2, not at $first where it was"
  return 1
}

# Its pixels, once painted: no line in the list.
await_empty_list() {
  local deadline=$((SECONDS + 30)) status
  while [ "$SECONDS" -lt "$deadline" ]; do
    xwd -silent -id "$id" -out "$work/console.xwd" 2>/dev/null || fail "the console could not be dumped"
    verdict=$(python3 "$checker" "$work/console.xwd")
    status=$?
    [ "$status" = 0 ] && return 0
    [ "$status" = 3 ] || fail "$verdict"
    sleep 0.2
  done
  fail "$verdict"
}

# 1. A new user's first start.
start
await_console inside_work_area
# Painted means its menu bar is there too, which a window may gain after
# it showed: the place is read again then.
await_empty_list
await_console inside_work_area
first=$place
echo "first start: the console at $first, inside the work area, shows no line"

# 2. Ended as a logout ends it, the settings written on the way out.
kill -TERM "$pid"
await_end "SIGTERM"
grep -q '"qorwindow_rect"' "$settings/qorpreferences.qorpref" 2>/dev/null ||
  fail "the console's place was not saved at the end"
start
await_console at_first_place
await_empty_list
echo "after SIGTERM: the console at $place again"

# 3. Quit from the application menu, the first on the console's menu bar:
#    its last item.
read -r x y w h <<<"$place"
await_menu_bar "Qor Console"
menu_open $((x + 22)) $((y + 12))
# Chosen as menu_choose does, but the program ends with the menu.
"$pointer" move $((mx + 40)),$((my + mh - 16)) wait 300 move $((mx + 40)),$((my + mh - 12)) \
  wait 200 click $((mx + 40)),$((my + mh - 12)) >/dev/null
await_end "Quit"
start
await_console at_first_place
await_empty_list
echo "after Quit: the console at $place again"
kill -TERM "$pid"
await_end "the last SIGTERM"
exit 0
