#!/usr/bin/env bash
# tests/app/crash_recovery.sh <qor> <resources> <driver>
# The program is killed with SIGKILL while a saved document and an
# untitled patcher have unsaved edits; the next start with the same
# settings folder brings both back: the saved one with its edits, dirty,
# and undoable to the file's state; the untitled one under its name with
# its boxes. The driver extension edits in the first run and reports what
# it sees in the second.
set -uo pipefail
program=$1 resources=$2 driver=$3

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill -9 "$pid" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/bin/resources/extensions" "$work/home" "$work/docs"
ln "$program" "$work/bin/qor" 2>/dev/null || cp "$program" "$work/bin/qor"
[ -d "$resources" ] && cp -r "$resources"/. "$work/bin/resources/"
cp "$driver" "$work/bin/resources/extensions/"
cat >"$work/docs/saved.qorpat" <<'DOC'
{"patcher":{"fileversion":1,"rect":[40.0,60.0,400.0,300.0],"boxes":[{"box":{"id":"obj-1","qorclass":"comment","text":"saved","patching_rect":[20.0,20.0,120.0,22.0]}}],"lines":[]}}
DOC
settings="$work/home/.config/Vantrell/qor/Settings"

# Starts the program in the background in the given mode; waits for the
# file the driver writes, then kills the program outright.
run_until() {
  local mode=$1 file=$2 log=$3
  local run=("$work/bin/qor")
  if [ -z "${DISPLAY:-}" ]; then
    run=(xvfb-run -a "${run[@]}")
  fi
  # setsid: the program and an X server started for it form one group.
  HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" QOR_LOGGING=disabled \
    QOR_RECOVERY_TEST=$mode QOR_RECOVERY_DIR="$work/docs" ASAN_OPTIONS=detect_leaks=0 \
    setsid "${run[@]}" >"$log" 2>&1 &
  local pid=$!
  pids+=("$pid")
  for _ in $(seq 1 600); do
    [ -f "$work/docs/$file" ] && break
    sleep 0.1
  done
  # The workspace is written by a main-queue pass after the edits; on a
  # loaded machine that pass can come after the driver's report, and a
  # kill before it leaves nothing to restore.
  if [ "$mode" = edit ] && [ -f "$work/docs/$file" ]; then
    for _ in $(seq 1 300); do
      grep -q 'saved\.qorpat' "$settings/qorworkspace.json" 2>/dev/null &&
        grep -q 'Untitled1' "$settings/qorworkspace.json" 2>/dev/null && break
      sleep 0.1
    done
  fi
  kill -9 -- "-$pid" 2>/dev/null || kill -9 "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  [ -f "$work/docs/$file" ]
}

fail=0
complain() {
  echo "$1"
  fail=1
}

if ! run_until edit ready "$work/first.txt"; then
  echo "the first program never finished its edits"
  tail -n 30 "$work/first.txt"
  exit 1
fi
[ "$(cat "$work/docs/ready")" = "ready" ] || complain "first program: $(cat "$work/docs/ready")"
[ -e "$settings/qorworkspace.session" ] || complain "a killed session left no mark"
grep -q 'Untitled1' "$settings/qorworkspace.json" 2>/dev/null ||
  complain "the killed program never wrote its workspace records"
logs=$(ls "$settings/EditorLogs" 2>/dev/null | wc -l)
[ "$logs" -eq 2 ] || complain "expected the two undo logs of the killed program, found $logs"

if ! run_until observe observed "$work/second.txt"; then
  echo "the second program never reported"
  tail -n 30 "$work/second.txt"
  exit 1
fi
observed=$(cat "$work/docs/observed")
expect() {
  grep -qxF "$1" <<<"$observed" || complain "expected \"$1\""
}
expect "saved boxes=2 dirty=1 restored=1"
expect "saved window=1"
expect "saved-after-undo boxes=1 dirty=0 restored=1"
expect "Untitled1 boxes=2 dirty=1 restored=1"
if [ $fail -ne 0 ]; then
  echo "--- the second program saw:"
  echo "$observed"
  echo "--- its output:"
  grep -v "Leaked objects\|LeakedObjectDetector" "$work/second.txt" | tail -n 30
  exit 1
fi
echo "killed with unsaved edits: both patchers restored, the saved one undoes to its file"
