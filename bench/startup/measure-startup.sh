#!/usr/bin/env bash
# bench/startup/measure-startup.sh [--runs N]
# bench/startup/measure-startup.sh --brief <qor> <bare window> <first_drawn>
#
# How long the program takes, whole-process, from its start to its first
# window drawn: the console (no document, a fresh home folder each time)
# and a document of 1,000 and of 2,000 boxes, against a bare window of the
# same toolkit library built with the same flags (bare_window.cpp). Each
# figure is the median of N runs (5), the programs taken in turn so that a
# machine's load weighs on all of them alike; first_drawn.c watches the
# X server from outside and says when a window's pixels settle, and how
# much processor time the program had used by then (printed beside each
# figure: a loaded machine stretches the times, much less the processor
# times).
#
# Goals: the console within 1.5 times the bare window; the document's time
# linear in its size (2,000 boxes within 2.2 times 1,000). The full run
# builds Release (build/release, JOBS parallel jobs, all cores by default),
# prints the figures and ends with 1 when a goal is missed.
#
# --brief, the test run's smoke run: the given programs (the checking build),
# one run each of the bare window, the console and a document of 100 boxes,
# only to see that every window is still seen drawn; the figures are
# printed, no goal is checked.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)

brief=0 runs=5 small=1000 large=2000
case "${1:-}" in
  --brief)
    [ $# -eq 4 ] || { echo "usage: $0 --brief <qor> <bare window> <first_drawn>" >&2; exit 2; }
    brief=1 runs=1 small=100 large=0
    program=$2 bare=$3 watcher=$4
    ;;
  --runs)
    [ $# -eq 2 ] && [ "$2" -ge 1 ] 2>/dev/null || { echo "usage: $0 [--runs N]" >&2; exit 2; }
    runs=$2
    ;;
  "") ;;
  *) echo "usage: $0 [--runs N] | --brief <qor> <bare window> <first_drawn>" >&2; exit 2 ;;
esac

if [ "$brief" = 0 ]; then
  "$root/scripts/install-deps.sh"
  export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
  cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQOR_TESTS=OFF \
    -DQOR_BENCH=ON >/dev/null
  cmake --build "$root/build/release" -j "${JOBS:-$(nproc)}" \
    --target qor_app qor_bench_bare_window qor_bench_first_drawn
  program="$root/build/release/app/qor"
  bare="$root/build/release/bench/startup/bare_window"
  watcher="$root/build/release/bench/startup/first_drawn"
fi
resources="$(dirname "$program")/resources"

# A screen large enough for the console's default place and a document
# window beside it, so that every window lies whole on the screen.
. "$root/tests/app/x_session.sh"
x_session_start 1600x1200x24 "no X server to measure on" python3
python3 "$here/make_document.py" "$small" "Small Document" "$work/small.qorpat"
[ "$large" = 0 ] || python3 "$here/make_document.py" "$large" "Large Document" "$work/large.qorpat"

# measure <name> <title> <program> [arguments...]: one run from a fresh
# home folder; the time in ms is appended to $work/<name>.
measure() {
  local name=$1 title=$2
  shift 2
  local home="$work/home.$name"
  rm -rf "$home"
  mkdir -p "$home"
  # The checking build's leak report at exit says nothing of start-up.
  if ! HOME="$home" XDG_CONFIG_HOME="$home/.config" ASAN_OPTIONS=detect_leaks=0 \
      "$watcher" --deadline 120 "$title" "$@" >>"$work/$name" 2>"$work/watch.txt"; then
    echo "$name: $(cat "$work/watch.txt")"
    return 1
  fi
}

status=0
for ((run = 1; run <= runs; run++)); do
  measure bare "Bare Window" "$bare" || status=1
  measure console "Qor Console" "$work/bin/qor" || status=1
  measure small "Small Document" "$work/bin/qor" "$work/small.qorpat" || status=1
  [ "$large" = 0 ] || measure large "Large Document" "$work/bin/qor" "$work/large.qorpat" || status=1
done
[ "$status" = 0 ] || exit 1

# median <name> <column>: of the times (1) or the processor times (2).
median() { awk -v c="$2" '{ print $c }' "$work/$1" | sort -n |
  awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
samples() { sort -n "$work/$1" | awk '{ printf "%s%.0f", (NR > 1 ? " " : ""), $1 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
# row <what> <name> <comparison>
row() {
  printf '  %-22s %7.1f %6.0f   %-48s runs: %s\n' "$1" "$(median "$2" 1)" "$(median "$2" 2)" "$3" \
    "$(samples "$2")"
}

bare_ms=$(median bare 1) console_ms=$(median console 1) small_ms=$(median small 1)
console_ratio=$(ratio "$console_ms" "$bare_ms")
echo "Start to the window drawn: medians of $runs run(s) in ms, $(nproc) cores, an X server of its own;"
echo "the processor time the program had used by then (all its threads) beside each:"
[ "$brief" = 0 ] || echo "  (the smoke run on the given build: no figure is judged)"
printf '  %-22s %7s %6s\n' "" "time" "cpu"
row "bare toolkit window" bare ""
row "console, no document" console \
  "${console_ratio}x the bare window (goal 1.5x), cpu $(ratio "$(median console 2)" "$(median bare 2)")x"
row "$small-box document" small "$(ratio "$small_ms" "$bare_ms")x the bare window"
[ "$brief" = 1 ] && exit 0
large_ms=$(median large 1)
size_ratio=$(ratio "$large_ms" "$small_ms")
row "$large-box document" large "${size_ratio}x the $small boxes (goal 2.2x)"

missed=0
if awk -v r="$console_ratio" 'BEGIN { exit !(r > 1.5) }'; then
  echo "missed: the console takes more than 1.5 times the bare window"
  missed=1
fi
if awk -v r="$size_ratio" 'BEGIN { exit !(r > 2.2) }'; then
  echo "missed: $large boxes take more than 2.2 times $small"
  missed=1
fi
exit $missed
