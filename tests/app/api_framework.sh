#!/usr/bin/env bash
# tests/app/api_framework.sh <qor> <resources> <recording framework> <slot list>
# The program in an application folder whose "Frameworks" holds a stand-in
# of the API framework that keeps every setter call: started, it hands the
# stand-in "abi_set" 1 and then every slot of the list in its order, each
# the function the program exports under that name, all before the object
# system starts: while the process has no thread but the main one and the
# signal watch of the process entry, none started during the link;
# ended by SIGTERM, it unloads the stand-in, whose destructor writes what
# it kept ("unloaded" last).
set -uo pipefail
program=$1 resources=$2 recorder=$3 slots=$4

. "$(dirname "$0")/x_session.sh"
x_session_start 1280x1024x24 "nothing to see the console with" xwininfo

linux="$work/bin/Frameworks/QorAPI.framework/Contents/Linux"
mkdir -p "$linux"
cp "$recorder" "$linux/QorAPI.so"
chmod 755 "$work/bin" "$work/bin/Frameworks" "$work/bin/Frameworks/QorAPI.framework" \
  "$work/bin/Frameworks/QorAPI.framework/Contents" "$linux" "$linux/QorAPI.so"
records="$work/bin/framework_records.txt"

HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" QOR_LOGGING=disabled \
  ASAN_OPTIONS=detect_leaks=0 "$work/bin/qor" >"$work/output.txt" 2>&1 &
pid=$!
deadline=$((SECONDS + 90))
until xwininfo -root -tree 2>/dev/null | grep -qF '"Qor Console"'; do
  kill -0 "$pid" 2>/dev/null || fail "the program ended before its console showed"
  [ "$SECONDS" -lt "$deadline" ] || fail "the console did not show"
  sleep 0.1
done
[ ! -e "$records" ] || fail "the framework was unloaded before the program ended"
kill -TERM "$pid"
deadline=$((SECONDS + 60))
while kill -0 "$pid" 2>/dev/null; do
  [ "$SECONDS" -lt "$deadline" ] || fail "the program did not end after SIGTERM"
  sleep 0.05
done
wait "$pid"
status=$?
pid=""
[ "$status" = 0 ] || fail "the program ended with status $status"
[ -f "$records" ] || fail "the framework was never unloaded (no records)"

first=$(head -n 1 "$records")
[ "${first% threads *}" = "abi_set 1 calls 1 after 0" ] ||
  fail "abi_set was not called once with 1 before every setter: $first"
threads=${first##* threads }
[ "$threads" -ge 1 ] && [ "$threads" -le 2 ] ||
  fail "the link ran with $threads threads: more than the main one and the signal watch"
[ "$(tail -n 1 "$records")" = "unloaded" ] || fail "the records do not end with the unload"
expected=$(sed -n 's/^QOR_SLOT\(_AGAIN\)\?(\([a-zA-Z0-9_]*\))$/\2/p' "$slots")
[ "$(echo "$expected" | wc -l)" = 1939 ] || fail "the slot list does not read as 1,939 slots"
got=$(sed '1d;$d' "$records" | awk '{print $1}')
[ "$got" = "$expected" ] ||
  fail "the setters were not called in the list's order: $(diff <(echo "$expected") <(echo "$got") | head -n 5)"
others=$(sed '1d;$d' "$records" | awk '$2 != "exported" {print $1}' | head -n 5)
[ -z "$others" ] || fail "handed something other than the exported function: $others"
threaded=$(sed '1d;$d' "$records" | awk -v n="$threads" '$3 != n {print $1 " with " $3 " threads"}' | head -n 3)
[ -z "$threaded" ] || fail "a thread started while the slots were handed over: $threaded"
echo "1,939 slots handed over in order before any thread of the program's own, the framework unloaded at the end"
