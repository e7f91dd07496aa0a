#!/usr/bin/env bash
# tests/app/quit_from_startup_file.sh <qor> <resources>
# A start-up file holding "; qor quit" makes the program quit by itself
# with status 0, through the whole quit sequence: the workspace is written
# to the preferences folder and the session's mark is gone. The program is
# linked into a folder of its own so that its start-up folder is the
# test's, beside the installation's resources.
set -uo pipefail
program=$1 resources=$2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin/resources/init" "$work/home"
ln "$program" "$work/bin/qor" 2>/dev/null || cp "$program" "$work/bin/qor"
[ -d "$resources" ] && cp -r "$resources"/. "$work/bin/resources/"
mkdir -p "$work/bin/resources/init"
printf '; qor quit\n' >"$work/bin/resources/init/quit.txt"

run=("$work/bin/qor")
if [ -z "${DISPLAY:-}" ]; then
  run=(xvfb-run -a "${run[@]}")
fi
HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" QOR_LOGGING=disabled \
  timeout 150 "${run[@]}" >"$work/output.txt" 2>&1
status=$?

settings="$work/home/.config/Vantrell/qor/Settings"
fail=0
if [ $status -ne 0 ]; then
  echo "qor ended with status $status (124: it did not quit by itself)"
  fail=1
fi
if [ ! -f "$settings/qorworkspace.json" ]; then
  echo "the workspace was not written at the quit"
  fail=1
fi
if [ -e "$settings/qorworkspace.session" ]; then
  echo "the session's mark outlived a clean quit"
  fail=1
fi
if [ $fail -ne 0 ]; then
  grep -v "Leaked objects\|LeakedObjectDetector" "$work/output.txt" | tail -n 40
  exit 1
fi
echo "quit from a start-up file: status 0, workspace written, session ended"
