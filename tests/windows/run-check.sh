#!/usr/bin/env bash
# Cross-builds one check program of tests/windows with mingw-w64, with the program's sources it
# names, and runs it under Wine in a fresh prefix and a fresh working folder.
# Exits 77 (ctest: skipped), saying why, when the cross compiler or Wine is missing or Wine
# cannot run on this machine; any failed check fails.
# Usage: run-check.sh NAME CHECK_SOURCE [SOURCE...] (paths below the checkout; libraries as -l...)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
compiler=x86_64-w64-mingw32-g++-posix
name="$1"
shift

skip() { echo "SKIP: $*"; exit 77; }
command -v "$compiler" >/dev/null ||
    skip "$compiler is missing (scripts/install-deps.sh test installs g++-mingw-w64-x86-64-posix)"
command -v wine >/dev/null || skip "wine is missing (scripts/install-deps.sh test installs wine and wine64)"

work="$(mktemp -d)"
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
cleanup() { wineserver -k 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT

# The libraries go last, after the sources that call them.
sources=() libraries=()
for input in "$@"; do
    if [[ "$input" == -l* ]]; then libraries+=("$input"); else sources+=("$root/$input"); fi
done
"$compiler" -std=c++20 -O1 -static -Wall -Wextra -Wpedantic -Werror -I"$root" \
    "${sources[@]}" -o "$work/check.exe" "${libraries[@]}"

# Whether Wine runs at all here decides between a skip and a test; this first start also
# creates the prefix.
if ! probe="$(timeout 120 wine cmd /c echo wine-runs 2>&1)" || ! grep -q wine-runs <<<"$probe"; then
    skip "Wine cannot run on this machine: $(tail -3 <<<"$probe" | tr -d '\r')"
fi

mkdir "$work/run"
output="$(cd "$work/run" && timeout 120 wine "$work/check.exe" 2>&1)" || { echo "$output"; echo "FAIL: $name"; exit 1; }
echo "$output"
echo "PASS: $name"
