#!/usr/bin/env bash
# Builds korvane for 64-bit Windows into build-windows/korvane.exe: one statically linked file
# that imports only DLLs every Windows 10 has. Installs what it needs with apt, builds the
# libraries from Debian's source packages once (scripts/windows-deps.sh), then the program.
# Usage: scripts/build-windows.sh [build-dir] [extra cmake arguments...]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh" build windows
dir="${1:-$root/build-windows}"
shift || true
deps="$("$root/scripts/windows-deps.sh")"
mkdir -p "$dir"
log="$dir/build.log"
if ! { cmake -S "$root" -B "$dir" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
           -DCMAKE_BUILD_TYPE=Release -DKORVANE_TESTS=OFF -DKORVANE_WINDOWS_DEPS="$deps" "$@" &&
       cmake --build "$dir" -j "$(nproc)" --target korvane; } >"$log" 2>&1; then
  cat "$log" >&2
  echo "build failed (log: $log)" >&2
  exit 1
fi
echo "$dir/korvane.exe"
