#!/usr/bin/env bash
# The Windows Credential Manager store against real credential functions: a Windows program of
# the store's sources alone (tests/windows), cross-built with mingw-w64 and run under Wine in a
# fresh prefix, whose advapi32 keeps generic credentials for real.
# Exits 77 (ctest: skipped), saying why, when the cross compiler or Wine is missing or Wine
# cannot run on this machine; any failure of the store itself fails.
# Usage: windows-credential-store.sh [KORVANE_BIN UNIT_TESTS_BIN E2E_TESTS_BIN] (not used)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
compiler=x86_64-w64-mingw32-g++-posix

skip() { echo "SKIP: $*"; exit 77; }
command -v "$compiler" >/dev/null ||
    skip "$compiler is missing (scripts/install-deps.sh installs g++-mingw-w64-x86-64-posix)"
command -v wine >/dev/null || skip "wine is missing (scripts/install-deps.sh installs wine and wine64)"

work="$(mktemp -d)"
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
cleanup() { wineserver -k 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT

"$compiler" -std=c++20 -O1 -static -Wall -Wextra -Wpedantic -Werror -I"$root" \
    "$root/tests/windows/WindowsSecretStoreCheck.cpp" \
    "$root/Korvane.Cli/config/keychain/WindowsSecretStore.cpp" \
    "$root/Korvane.Cli/platform/UnicodeEncoding.cpp" \
    -o "$work/check.exe" -ladvapi32

# Whether Wine runs at all here decides between a skip and a test; this first start also
# creates the prefix.
if ! probe="$(timeout 120 wine cmd /c echo wine-runs 2>&1)" || ! grep -q wine-runs <<<"$probe"; then
    skip "Wine cannot run on this machine: $(tail -3 <<<"$probe" | tr -d '\r')"
fi

output="$(timeout 120 wine "$work/check.exe" 2>&1)" || { echo "$output"; echo "FAIL: windows-credential-store"; exit 1; }
echo "$output"
echo "PASS: windows-credential-store"
