#!/usr/bin/env bash
# Builds korvane when needed and runs it with the given arguments.
# It shares build/ and its configuration with scripts/test.sh and builds only the program, so
# that neither undoes what the other built. A build/ it makes first is configured without the
# tests, so that a first run installs only what korvane itself needs.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
first=()
[ -f "$root/build/CMakeCache.txt" ] || first=(-DKORVANE_TESTS=OFF)
"$root/scripts/build.sh" --target korvane "$root/build" "${first[@]}"
exec "$root/build/korvane" "$@"
