#!/usr/bin/env bash
# tests/app/quit_on_signal.sh <qor> <resources>
# SIGTERM and SIGINT run the Quit command's sequence on the main thread,
# with no question asked: the program ends with status 0, the workspace
# written and the session's mark gone. A second signal while that quit
# runs ends the process at once, with the status of that signal.
set -uo pipefail
program=$1 resources=$2

. "$(dirname "$0")/x_session.sh"
x_session_start 1280x1024x24 "nothing to see the console with" xwininfo
settings="$work/home/.config/Vantrell/qor/Settings"


# Starts the program and waits until its console is mapped: by then its
# start-up is over and the message loop runs.
start() {
  rm -f "$settings/qorworkspace.json"
  HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" QOR_LOGGING=disabled \
    ASAN_OPTIONS=detect_leaks=0 "$work/bin/qor" >"$work/output.txt" 2>&1 &
  pid=$!
  local deadline=$((SECONDS + 90))
  until xwininfo -root -tree 2>/dev/null | grep -qF '"Qor Console"'; do
    kill -0 "$pid" 2>/dev/null || fail "the program ended before its console showed"
    [ "$SECONDS" -lt "$deadline" ] || fail "the console did not show"
    sleep 0.1
  done
}

# Waits for the end; sets $status.
await_end() {
  local deadline=$((SECONDS + 60))
  while kill -0 "$pid" 2>/dev/null; do
    [ "$SECONDS" -lt "$deadline" ] || fail "the program did not end after $1"
    sleep 0.05
  done
  wait "$pid"
  status=$?
  pid=""
}

for signal in TERM INT; do
  start
  kill -"$signal" "$pid"
  await_end "SIG$signal"
  [ "$status" = 0 ] || fail "SIG$signal: the program ended with status $status"
  [ -f "$settings/qorworkspace.json" ] || fail "SIG$signal: the workspace was not written"
  [ ! -e "$settings/qorworkspace.session" ] || fail "SIG$signal: the session's mark outlived the quit"
  echo "SIG$signal: status 0, workspace written, session ended"
done

# Two signals at once: the second ends the process while the first's quit
# has barely begun, with 128 and the second signal's number.
# Both pending at once would reach the program lowest number first, so
# the second is sent once the first has left the process's pending set.
start
kill -TERM "$pid"
deadline=$((SECONDS + 30))
while pending=$(awk '/^ShdPnd:/ { print $2 }' "/proc/$pid/status" 2>/dev/null) &&
  [ -n "$pending" ] && (( 16#$pending & 0x4000 )); do
  [ "$SECONDS" -lt "$deadline" ] || fail "two signals: SIGTERM was never taken"
  sleep 0.01
done
kill -INT "$pid"
await_end "two signals"
[ "$status" = 130 ] || fail "two signals: the program ended with status $status, not 130"
echo "two signals: ended at once with status 130"
