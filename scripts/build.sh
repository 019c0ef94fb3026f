#!/usr/bin/env bash
# Installs what is missing and builds korvane (Release) into build/.
# Usage: scripts/build.sh [--target NAME] [build-dir] [extra cmake arguments...]
# Without --target every target is built. The build's own output goes to build.log in the build
# folder and is shown on failure, so that scripts/run.sh keeps korvane's standard output clean.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
target=()
if [ "${1:-}" = --target ]; then
  target=(--target "${2:?--target needs a name}")
  shift 2
fi
dir="${1:-$root/build}"
shift || true
mkdir -p "$dir"
log="$dir/build.log"
if ! { cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=Release "$@" &&
       cmake --build "$dir" -j "$(nproc)" "${target[@]}"; } >"$log" 2>&1; then
  cat "$log" >&2
  echo "build failed (log: $log)" >&2
  exit 1
fi
