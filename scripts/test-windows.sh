#!/usr/bin/env bash
# The Windows build under Wine: builds build-windows/korvane.exe, checks that it imports only
# DLLs every Windows 10 has and that its character functions answer as the Linux build's for
# every code point, then runs the end-to-end tests against it under Wine, each home a
# Wine prefix of its own made from one fresh prefix of the run (tests/support/wine-launch.sh),
# against the same fake service on loopback as the Linux build. The tests left out, each with
# why, are in tests/windows/left-out.txt.
# Fails, saying so, when Wine cannot run here.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
jobs="$(nproc)"

# The end-to-end tests and the fake service are the Linux build's.
"$root/scripts/build.sh" "$root/build" -DKORVANE_TESTS=ON
exe="$("$root/scripts/build-windows.sh" | tail -1)"

# Windows 10's own DLLs; a MinGW runtime DLL (libstdc++, libgcc, winpthread) must not be needed.
allowed=" kernel32.dll advapi32.dll ws2_32.dll crypt32.dll bcrypt.dll msvcrt.dll winmm.dll user32.dll shell32.dll "
imports="$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z')"
for dll in $imports; do
    [[ "$allowed" == *" $dll "* ]] || { echo "FAIL: korvane.exe imports $dll, which Windows does not carry"; exit 1; }
done
echo "korvane.exe imports only:" $imports

work="$(mktemp -d)"
template="$work/prefix"
cleanup() { WINEPREFIX="$template" wineserver -k 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
command -v wine >/dev/null || { echo "FAIL: Wine is missing (scripts/install-deps.sh test installs wine and wine64)"; exit 1; }
if ! probe="$(WINEPREFIX="$template" timeout 180 wine cmd /c echo wine-runs 2>&1)" || ! grep -q wine-runs <<<"$probe"; then
    echo "FAIL: Wine cannot run on this machine, so the Windows build is not tested: $(tail -3 <<<"$probe" | tr -d '\r')"
    exit 1
fi
# The prefix is copied from once its server has written the registry out and ended.
WINEPREFIX="$template" wineserver -w

# The program the tests look into the Credential Manager with.
check="$work/check.exe"
x86_64-w64-mingw32-g++-posix -std=c++20 -O1 -static -I"$root" "$root/tests/windows/WindowsSecretStoreCheck.cpp" \
    "$root/Korvane.Cli/config/keychain/WindowsSecretStore.cpp" "$root/Korvane.Cli/platform/UnicodeEncoding.cpp" \
    -o "$check" -ladvapi32

# The character functions answer alike on both builds, for every code point.
cmake --build "$(dirname "$exe")" --target korvane_unicode_facts >/dev/null
for facts in "" --list; do
    if ! cmp -s <("$root/build/tests/tools/korvane_unicode_facts" $facts) \
            <(WINEPREFIX="$template" wine "$(dirname "$exe")/tests/tools/korvane_unicode_facts.exe" $facts | tr -d '\r'); then
        echo "FAIL: the Windows build's character functions answer otherwise than Linux's (korvane_unicode_facts $facts)"
        exit 1
    fi
done
echo "korvane_unicode_facts: the Windows build answers as Linux's for every code point"
WINEPREFIX="$template" wineserver -w

left_out="$(sed -e 's/[[:space:]]*#.*//' -e '/^$/d' "$root/tests/windows/left-out.txt" | paste -sd '|')"
export KORVANE_TEST_BINARY="$exe" KORVANE_TEST_LAUNCHER="$root/tests/support/wine-launch.sh"
export KORVANE_TEST_WINE_TEMPLATE="$template" KORVANE_TEST_LINE_END=crlf KORVANE_TEST_CREDENTIAL_CHECK="$check"
# Schannel under Wine matches the server's name against the certificate's DNS names only.
export KORVANE_TEST_SERVICE_HOST=localhost
# A run under Wine on a loaded machine now and then ends with 1 and no output at all (one test
# in four full runs here); a test that fails is run once more, its failure kept in the log.
(cd "$root/build" && ctest -L e2e -E "$left_out" --output-on-failure -j "$jobs" --timeout 300 --repeat until-pass:2)
