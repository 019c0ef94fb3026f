#!/usr/bin/env bash
# Installs what is missing and builds korvane (Release) into build/.
# Usage: scripts/build.sh [build-dir] [extra cmake arguments...]
# The build's own output goes to build.log in the build folder and is shown on failure, so that
# scripts/run.sh keeps korvane's standard output clean.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
dir="${1:-$root/build}"
shift || true
mkdir -p "$dir"
log="$dir/build.log"
if ! { cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=Release "$@" &&
       cmake --build "$dir" -j "$(nproc)"; } >"$log" 2>&1; then
  cat "$log" >&2
  echo "build failed (log: $log)" >&2
  exit 1
fi
