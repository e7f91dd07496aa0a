#!/usr/bin/env bash
# scripts/measure-build.sh [--cores N] [--first-core K] [--rev REV] [--rows ROWS] [--dir DIR]
#
# Times what a developer and CI pay for a build, as a table: each row starts
# from a fresh clone of this repository (at REV, HEAD by default) in a
# temporary folder, with a compiler cache of its own, so that nothing on this
# machine's own trees or caches helps it.
#
#   cold   ./test.sh on N cores (default 2), from an empty cache
#   warm   ./test.sh on N cores from a second clone in another folder, with
#          the cache the cold row left (in this run, or in an earlier one
#          given the same --dir)
#   start  ./run.sh on N cores from an empty cache, until its window shows
#   all    ./test.sh on every core of the machine, from an empty cache
#   size   the test build tree the cold row left (du -sh build/test)
#
# ROWS is a comma-separated list of row names (default: all of them). The
# cores are taken with taskset (K, K+1, ... K+N-1; K is 0 by default), so
# that nproc, and through it the build and ctest, see only N; two runs on
# cores of their own can measure side by side. The temporary folder is removed at the end unless --dir
# names one.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD

cores=2 first=0 rev=HEAD rows=cold,warm,start,all,size dir=""
while [ $# -gt 0 ]; do
  case "$1" in
    --cores) cores=$2; shift 2 ;;
    --first-core) first=$2; shift 2 ;;
    --rev) rev=$2; shift 2 ;;
    --rows) rows=$2; shift 2 ;;
    --dir) dir=$2; shift 2 ;;
    *) echo "usage: scripts/measure-build.sh [--cores N] [--first-core K] [--rev REV] [--rows ROWS] [--dir DIR]" >&2
       exit 2 ;;
  esac
done
all_cores=$(nproc --all)
if [ $((first + cores)) -gt "$all_cores" ]; then
  echo "this machine has $all_cores cores" >&2
  exit 2
fi
commit=$(git rev-parse --short "$rev")

keep=1
if [ -z "$dir" ]; then
  dir=$(mktemp -d "${TMPDIR:-/tmp}/qor-measure.XXXXXX")
  keep=0
fi
mkdir -p "$dir"
cleanup() { [ "$keep" = 1 ] || rm -rf "$dir"; }
trap cleanup EXIT

wants() { case ",$rows," in *",$1,"*) return 0 ;; *) return 1 ;; esac; }

fresh_clone() {
  rm -rf "$dir/$1"
  git clone -q "$repo" "$dir/$1"
  git -C "$dir/$1" checkout -q "$commit"
}

# A compiler cache of its own for a cold row, empty even in a kept --dir.
empty_cache() {
  rm -rf "$dir/cache-$1"
  mkdir -p "$dir/cache-$1"
  export CCACHE_DIR="$dir/cache-$1"
}

# Runs "$@" on the first N cores, the cache in $CCACHE_DIR; sets $seconds,
# $cpu (user + system of every process it waited for) and $verdict.
timed() {
  local n=$1 log=$2; shift 2
  local start end t0 t1
  t0=$(awk '{print $14 + $15 + $16 + $17}' /proc/$$/stat)
  start=$(date +%s)
  local rc=0
  taskset -c "$(core_list "$n")" "$@" >"$log" 2>&1 || rc=$?
  end=$(date +%s)
  seconds=$((end - start))
  # The children's clock ticks that this shell has waited for.
  t1=$(awk '{print $14 + $15 + $16 + $17}' /proc/$$/stat)
  cpu=$(( (t1 - t0) / $(getconf CLK_TCK) ))
  local summary
  summary=$(grep -E '^[0-9]+% tests passed' "$log" | tail -1 || true)
  if [ "$rc" = 0 ]; then verdict="passed${summary:+: $summary}"; else verdict="FAILED (status $rc)${summary:+: $summary}"; fi
}

# The cores a row of n cores runs on: n from the first, or the whole machine.
core_list() { if [ "$1" = "$all_cores" ]; then echo "0-$((all_cores - 1))"; else echo "$first-$((first + $1 - 1))"; fi; }

minutes() { printf '%d:%02d' $(($1 / 60)) $(($1 % 60)); }

declare -a table
row() { table+=("| $1 | $(minutes "$2") | $(minutes "$3") | $4 |"); echo "  $1: $(minutes "$2") wall, $(minutes "$3") CPU, $4" >&2; }

# Starts ./run.sh on its own display and waits for a window of the program to
# be viewable there.
run_until_window() {
  local n=$1 log=$2 clone=$3 display pid
  for display in $(seq 91 140); do
    [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ] || break
  done
  Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  local xvfb=$!
  local start end t0 t1
  t0=$(awk '{print $14 + $15 + $16 + $17}' /proc/$$/stat)
  start=$(date +%s)
  ( cd "$clone" && DISPLAY=":$display" exec setsid taskset -c "$(core_list "$n")" ./run.sh ) >"$log" 2>&1 &
  pid=$!
  verdict="FAILED (no window)"
  local windows states
  while kill -0 "$pid" 2>/dev/null; do
    # Read whole, not piped into grep -q: under pipefail the writers that
    # grep leaves behind would make a match look like a failure.
    windows=$(DISPLAY=":$display" xwininfo -root -children 2>/dev/null | awk '/^ +0x/ {print $1}' || true)
    states=$(for w in $windows; do DISPLAY=":$display" xwininfo -id "$w" 2>/dev/null || true; done)
    if [[ $states == *"Map State: IsViewable"* ]]; then
      verdict="window shown"
      break
    fi
    sleep 1
  done
  end=$(date +%s)
  kill -- "-$pid" 2>/dev/null || kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  t1=$(awk '{print $14 + $15 + $16 + $17}' /proc/$$/stat)
  kill "$xvfb" 2>/dev/null || true
  wait "$xvfb" 2>/dev/null || true
  seconds=$((end - start))
  cpu=$(( (t1 - t0) / $(getconf CLK_TCK) ))
}

echo "Measuring $commit in $dir ($cores of $all_cores cores)" >&2

if wants cold || wants size; then
  fresh_clone cold
  empty_cache test
  timed "$cores" "$dir/cold.log" "$dir/cold/test.sh"
  row "cold test run, $cores cores" "$seconds" "$cpu" "$verdict"
  if wants size; then
    table+=("| size of the test build tree | $(du -sh "$dir/cold/build/test" | cut -f1) | | |")
  fi
  rm -rf "$dir/cold"
fi
if wants warm; then
  # The cache a cold row left, in this run or an earlier one with the same
  # --dir (so that a cold row on all cores can warm a two-core row).
  if [ ! -d "$dir/cache-test" ]; then
    echo "no cache of a cold row in $dir" >&2
    exit 2
  fi
  export CCACHE_DIR="$dir/cache-test"
  fresh_clone warm
  timed "$cores" "$dir/warm.log" "$dir/warm/test.sh"
  row "warm test run, $cores cores" "$seconds" "$cpu" "$verdict"
  rm -rf "$dir/warm"
fi

if wants start; then
  fresh_clone start
  empty_cache start
  run_until_window "$cores" "$dir/start.log" "$dir/start"
  row "cold start, $cores cores" "$seconds" "$cpu" "$verdict"
  rm -rf "$dir/start"
fi

if wants all; then
  fresh_clone all
  empty_cache all
  timed "$all_cores" "$dir/all.log" "$dir/all/test.sh"
  row "cold test run, $all_cores cores" "$seconds" "$cpu" "$verdict"
  rm -rf "$dir/all"
fi

echo
echo "Build and test figures of $commit ($(date +%F), $(nproc --all) cores on this machine)"
echo
echo "| measure | wall | CPU | result |"
echo "|---|---|---|---|"
printf '%s\n' "${table[@]}"
