#!/usr/bin/env bash
# Builds korvane when needed and runs it with the given arguments.
# It shares build/ and its configuration with scripts/test.sh and builds only the program, so
# that neither undoes what the other built.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/build.sh" --target korvane "$root/build"
exec "$root/build/korvane" "$@"
