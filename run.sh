#!/usr/bin/env bash
# ./run.sh [documents...] — installs what is missing, builds Release and starts Qor.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
# Cache hits across clones in other folders (CI builds a fresh clone).
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQOR_TESTS=OFF -DQOR_BENCH=OFF >/dev/null
cmake --build build/release --target qor_app
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a build/release/app/qor "$@"
fi
exec build/release/app/qor "$@"
