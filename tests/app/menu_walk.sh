#!/usr/bin/env bash
# tests/app/menu_walk.sh <qor> <resources> <hand> <interface file> <wm> <window>
# Every item of every menu of the shipped menu bar, chosen as a person
# chooses it, in a patcher window ("patcher") or the console ("console"),
# one a run so that the two walks run side by side: the bar's first
# title clicked, Right to the menu, Down to the item (the menu skips what
# is disabled, so each item that is enabled there is reached), Return.
# After each choice the program is still running, or ended by Quit with
# status 0 and is started again, and it said no error. Dialogs answer
# at once (the start-up file sets the application's dialog suppression),
# and windows a choice opened are left for the next to work among.
set -uo pipefail
program=$1 resources=$2 hand=$3 interface=$4 wm=$5 kind=$6

here=$(dirname "$0")
. "$here/x_session.sh"
. "$here/person.sh"
person_session 1280x1024x24 "$wm"
mkdir -p "$work/bin/resources/init"
printf '; qor testing_dialogsuppress 1\n' >"$work/bin/resources/init/walk.txt"

# "index count" a line for each menu of the bar, in its order: how many
# items it holds (separators left out).
python3 - "$interface" >"$work/menus.txt" <<'EOF'
import json, sys
i = json.load(open(sys.argv[1]))["interface"]
menus = {m["id"]: m for m in i["menus"]}
for n, name in enumerate(i["menubar"]["menus_runtime"]):
    items = [c for c in menus.get(name, {}).get("commands", []) if c != "-"]
    print(n, len(items))
EOF

started=0
start() {
  person_start
  await_window "Qor Console"
  started=$((started + 1))
}

# The title of a patcher window New made ("Untitled" and its number),
# empty when there is none.
untitled() {
  xwininfo -root -tree 2>/dev/null | grep -o '"Untitled[0-9]*":' | head -n 1 | tr -d '":'
}

# ensure <kind>: the window is there (a patcher made with New when none
# is left) and has the keys.
ensure() {
  local try
  for try in 1 2; do
    if ! kill -0 "$pid" 2>/dev/null; then
      wait "$pid"
      local status=$?
      [ "$status" -eq 0 ] || fail "the program ended with status $status after $last"
      pid=""
      start
    fi
    if [ "$1" = patcher ] && [ -z "$(untitled)" ]; then
      focus_window "Qor Console" 200 300
      "$hand" key ctrl+n >/dev/null
      # A program still quitting from the last choice ends instead of
      # making the window: it is started again.
      local deadline=$((SECONDS + 60))
      until [ -n "$(untitled)" ] || ! kill -0 "$pid" 2>/dev/null; do
        [ "$SECONDS" -ge "$deadline" ] && fail "Ctrl+N made no patcher window"
        sleep 0.1
      done
      [ -n "$(untitled)" ] || continue
    fi
    break
  done
  [ "$1" = patcher ] && [ -z "$(untitled)" ] && fail "Ctrl+N made no patcher window"
  window=$([ "$1" = patcher ] && untitled || echo "Qor Console")
  focus_window "$window" 200 300
}

errors_before=0
chosen=0
walk() {
  local kind=$1 index count
  while read -r index count; do
    for ((item = 1; item <= count; item++)); do
      ensure "$kind"
      last="$kind menu $index item $item"
      read -r w h x y <<<"$(geometry "$window")"
      # The first title of the bar, then Right to the menu and Down to the
      # item; Escape leaves a menu that had nothing to choose.
      local steps=(click "$((x + 20)),$((y + 12))" wait 500)
      for ((r = 0; r < index; r++)); do steps+=(key Right wait 100); done
      for ((d = 0; d < item; d++)); do steps+=(key Down wait 60); done
      steps+=(key Return wait 700 key Escape wait 200)
      "$hand" "${steps[@]}" >/dev/null
      chosen=$((chosen + 1))
      local errors
      errors=$(grep -c "^error" "$work/output.txt")
      [ "$errors" -gt "$errors_before" ] && fail "an error after $last: $(grep "^error" "$work/output.txt" | tail -n 1)"
    done
  done <"$work/menus.txt"
}

start
walk "$kind"
echo "$chosen choices in the $kind window; the program started $started times"
exit 0
