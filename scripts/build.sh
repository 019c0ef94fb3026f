#!/usr/bin/env bash
# Installs what is missing and builds korvane (Release) into build/.
# Usage: scripts/build.sh [--target NAME] [build-dir] [extra cmake arguments...]
# Without --target every target is built. The build's own output goes to build.log in the build
# folder and is shown on failure, so that scripts/run.sh keeps korvane's standard output clean.
# The packages of the tests come too when the build has them (KORVANE_TESTS, on unless the
# arguments or the folder's earlier configuration turn it off).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
target=()
if [ "${1:-}" = --target ]; then
  target=(--target "${2:?--target needs a name}")
  shift 2
fi
dir="${1:-$root/build}"
shift || true

tests=ON
[ -f "$dir/CMakeCache.txt" ] && tests="$(sed -n 's/^KORVANE_TESTS:BOOL=//p' "$dir/CMakeCache.txt")"
for arg in "$@"; do
  case "$arg" in -DKORVANE_TESTS=* | -DKORVANE_TESTS:BOOL=*) tests="${arg#*=}" ;; esac
done
case "${tests^^}" in
  OFF | 0 | FALSE | NO | N | IGNORE | NOTFOUND | *-NOTFOUND) "$root/scripts/install-deps.sh" build ;;
  *) "$root/scripts/install-deps.sh" build test ;;
esac

mkdir -p "$dir"
log="$dir/build.log"
if ! { cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=Release "$@" &&
       cmake --build "$dir" -j "$(nproc)" "${target[@]}"; } >"$log" 2>&1; then
  cat "$log" >&2
  echo "build failed (log: $log)" >&2
  exit 1
fi
