#!/usr/bin/env bash
# tests/app/c_surface.sh <qor> <resources> <external>
# The program loads, by its class name, an external object that takes the
# address of every function of the C surface and links to nothing: each of
# those names is bound against the program's own exports when it loads
# (every symbol at once), and its entry's calls run in the program. A
# document naming the class opens on the command line; the external's
# clock posts the line this reads from the program's output.
set -uo pipefail
program=$1 resources=$2 external=$3

. "$(dirname "$0")/x_session.sh"
x_session_start 1024x768x24 "nothing to run the program on"
mkdir -p "$work/bin/resources/externals" "$work/docs"
cp "$external" "$work/bin/resources/externals/"
cat >"$work/docs/surface.qorpat" <<'DOC'
{"patcher":{"fileversion":1,"rect":[40.0,60.0,300.0,200.0],"title":"C Surface","boxes":[{"box":{"id":"obj-1","qorclass":"newobj","text":"qortest.csurface","numinlets":0,"numoutlets":0,"patching_rect":[20.0,20.0,120.0,22.0]}}],"lines":[]}}
DOC

HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" QOR_LOGGING=disabled \
  ASAN_OPTIONS=detect_leaks=0 "$work/bin/qor" "$work/docs/surface.qorpat" >"$work/output.txt" 2>&1 &
pid=$!

pattern='qortest\.csurface: ([0-9]+) of ([0-9]+) functions bound, symbols ([A-Z]+|agree), dictionary kept ([-0-9]+), clock fired'
deadline=$((SECONDS + 90))
until line=$(grep -aEm1 "$pattern" "$work/output.txt"); do
  kill -0 "$pid" 2>/dev/null || fail "the program ended before the external's clock fired"
  [ "$SECONDS" -ge "$deadline" ] && fail "the external's clock never posted its line"
  sleep 0.2
done

# The external's names are bound to the program itself: no copy of the
# library is in the process.
if grep -q 'libqor\.so' "/proc/$pid/maps" 2>/dev/null; then
  fail "the program has libqor.so loaded: the external's names may be bound to a second copy"
fi

[[ $line =~ $pattern ]]
bound=${BASH_REMATCH[1]} total=${BASH_REMATCH[2]} symbols=${BASH_REMATCH[3]} kept=${BASH_REMATCH[4]}
problems=""
[ "$bound" = "$total" ] || problems+=" only $bound of $total functions are defined;"
[ "$total" -gt 2000 ] || problems+=" the surface holds only $total functions;"
[ "$symbols" = agree ] || problems+=" symbols of one text differ;"
[ "$kept" = "$total" ] || problems+=" the dictionary gave back $kept for $total;"
if grep -aq "qortest\.csurface" <(grep -a "^error: " "$work/output.txt"); then
  problems+=" the external posted errors;"
fi
[ -z "$problems" ] || fail "$line:$problems"
echo "$line"
