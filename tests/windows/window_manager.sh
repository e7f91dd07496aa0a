#!/usr/bin/env bash
# tests/windows/window_manager.sh <qor_tests_windows> [suite]
# The window tests that need a window manager: an X server of their own
# (1024 x 768) with openbox on it, one window-manager suite run there
# (WindowUnderWindowManager unless another is named), both stopped after.
# Skipped (77) without Xvfb, openbox or xprop.
set -uo pipefail
tests=$1
suite=${2:-WindowUnderWindowManager}

for tool in Xvfb openbox xprop; do
  if ! command -v "$tool" >/dev/null; then
    echo "$tool is not installed: no window manager to test under"
    exit 77
  fi
done

work=$(mktemp -d)
server="" manager=""
cleanup() {
  [ -n "$manager" ] && kill "$manager" 2>/dev/null && wait "$manager" 2>/dev/null
  [ -n "$server" ] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# The server picks a free display number and writes it when it is ready.
# It must not reset when its last client leaves: a reset drops every
# connection still being set up, and the probe below leaves while openbox
# may be connecting, which then finds no display.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.txt" &
server=$!
for _ in $(seq 1 100); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
if [ ! -s "$work/display" ]; then
  echo "Xvfb did not start:"; cat "$work/xvfb.txt"
  exit 1
fi
export DISPLAY=":$(head -n 1 "$work/display")"

HOME="$work" openbox --sm-disable >"$work/openbox.txt" 2>&1 &
manager=$!
# The manager is ready once it names itself on the root window.
for _ in $(seq 1 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
  sleep 0.1
done
if ! xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; then
  echo "openbox did not start:"; cat "$work/openbox.txt"
  exit 1
fi

# Each case in a process of its own, so that none inherits another's
# windows.
status=0
for name in $("$tests" --gtest_list_tests --gtest_filter="$suite.*" | sed -n 's/^  //p'); do
  HOME="$work" QOR_WINDOW_MANAGER=openbox QOR_LOGGING=disabled \
    "$tests" --gtest_filter="$suite.$name" || status=1
done
exit $status
