# tests/app/x_session.sh, sourced by the scripts that run the program on
# an X server of their own: x_session_start <screen> <why the tools> <tool...>
# checks the tools (exit 77 without one), makes the work folder $work
# (removed on exit with the program $pid and the server), starts the
# server with the screen size ("WxHxD") and exports its DISPLAY, and lays
# the program ($program) and its resources ($resources) in $work/bin with
# a private home in $work/home.
#
# An X server of the test's own: on a display that tests share, another
# program's window could lie over the test's, and a dump or a click would
# reach it. The server picks a free display number and writes it once it
# accepts connections. It does not reset when its last client leaves: a
# reset drops every connection still being set up, and the probes here
# come and go while the program or the window manager connects.
x_session_start() {
  local screen=$1 why=$2
  shift 2
  for tool in Xvfb "$@"; do
    if ! command -v "$tool" >/dev/null; then
      echo "$tool is not installed: $why"
      exit 77
    fi
  done
  work=$(mktemp -d)
  pid="" server=""
  trap x_session_stop EXIT
  Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset 3>"$work/display" >/dev/null 2>&1 &
  server=$!
  local deadline=$((SECONDS + 30))
  until grep -q . "$work/display" 2>/dev/null; do
    if ! kill -0 "$server" 2>/dev/null || [ "$SECONDS" -ge "$deadline" ]; then
      echo "Xvfb did not start"
      exit 1
    fi
    sleep 0.05
  done
  export DISPLAY=":$(head -n 1 "$work/display")"
  mkdir -p "$work/bin" "$work/home"
  ln "$program" "$work/bin/qor" 2>/dev/null || cp "$program" "$work/bin/qor"
  [ -d "$resources" ] && cp -r "$resources" "$work/bin/resources"
}

# SIGTERM ends the program as Quit does, which asks about a document with
# changes: a program still asking after a while is killed.
x_session_stop() {
  if [ -n "$pid" ]; then
    kill "$pid" 2>/dev/null
    local deadline=$((SECONDS + 10))
    while kill -0 "$pid" 2>/dev/null && [ "$SECONDS" -lt "$deadline" ]; do sleep 0.1; done
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  fi
  [ -n "$server" ] && { kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; }
  rm -rf "$work"
}

# x_session_watch <title> <check>: until a deadline, looks for the window
# titled <title> and runs <check> <window id>, which sets $verdict and
# answers 0 when the window shows what it must, 1 to look again later and
# 2 when the window is gone (the program may make it again: a new peer).
# Mapped comes before painted, so a check is tried until the deadline.
# On success the verdict is printed and the script ends with 0; otherwise
# the last verdict and the program's output are printed and it ends with 1.
x_session_watch() {
  local title=$1 check=$2 id=""
  verdict="no window titled \"$title\" was mapped"
  local deadline=$((SECONDS + 60))
  while [ "$SECONDS" -lt "$deadline" ]; do
    if ! kill -0 "$pid" 2>/dev/null; then
      wait "$pid"
      verdict="$verdict: the program ended with status $?"
      pid=""
      break
    fi
    [ -z "$id" ] && id=$(xwininfo -root -tree 2>/dev/null | grep -F "\"$title\"" | head -n 1 | awk '{print $1}')
    if [ -n "$id" ]; then
      "$check" "$id"
      case $? in
        0) echo "$verdict"; exit 0 ;;
        2) id="" ;;
      esac
    fi
    sleep 0.1
  done
  fail "$verdict"
}

# fail <message>: the message and the end of the program's output; the
# test fails.
fail() {
  echo "$1"
  [ -f "$work/output.txt" ] &&
    grep -v "Leaked objects\|LeakedObjectDetector\|BadAtom" "$work/output.txt" | tail -n 40
  exit 1
}

# x_session_dump <window id>: the window's pixels in $work/window.xwd;
# answers 2 (with the verdict) when it cannot be dumped.
x_session_dump() {
  xwd -silent -id "$1" -out "$work/window.xwd" 2>"$work/xwd.txt" && return 0
  verdict="the window $1 could not be dumped: $(head -n 1 "$work/xwd.txt")"
  return 2
}
