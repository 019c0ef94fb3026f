#!/usr/bin/env bash
# Builds korvane when needed and runs it with the given arguments.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/build.sh" "$root/build" -DKORVANE_TESTS=OFF
exec "$root/build/korvane" "$@"
