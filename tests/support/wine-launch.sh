#!/usr/bin/env bash
# Starts a Windows program under Wine as the tests start korvane: each HOME gets a Wine prefix
# of its own ($HOME/.wine), made on first use from the run's prepared prefix
# (KORVANE_TEST_WINE_TEMPLATE) in well under a second, and the Windows user's folder
# (%USERPROFILE%) is HOME itself, so that a fresh home is a fresh profile folder and
# Credential Manager, and %USERPROFILE%\.korvane is $HOME/.korvane as on Linux.
# Wine sets %USERPROFILE% from its prefix, never from the environment (measured).
# Usage: wine-launch.sh PROGRAM.exe [ARGUMENTS...]
set -euo pipefail
template="${KORVANE_TEST_WINE_TEMPLATE:?KORVANE_TEST_WINE_TEMPLATE names the prepared Wine prefix}"
prefix="$HOME/.wine"
if [ ! -e "$prefix/system.reg" ]; then
    # Programs started at once in one home make its prefix one after the other: copying the
    # user's folders into the home side by side fails on what the other has just made. The lock
    # is the home folder's own, so that no file of it shows in the home.
    exec 9<"$HOME"
    flock 9
fi
if [ ! -e "$prefix/system.reg" ]; then
    made="$(mktemp -d "$HOME/.wine-XXXXXX")"
    # The system files are shared by hard links; the registry, which Wine rewrites, is copied.
    cp -al "$template/." "$made/"
    for hive in "$template"/*.reg; do cp --remove-destination "$hive" "$made/"; done
    for user in "$made"/drive_c/users/*; do
        [ "$(basename "$user")" = Public ] && continue
        # Wine's own folders in it, which its certificate checks and temporary files expect.
        cp -r "$user/AppData" "$user/Temp" "$HOME/"
        rm -rf "$user"
        ln -s "$HOME" "$user"
    done
    mv -T "$made" "$prefix"
fi
exec 9<&-
# Wine reads the command line and environment in the character set of the Unix locale; the
# tests' clean environment has none, which would turn every non-ASCII byte into another one.
export LC_ALL=C.UTF-8
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
exec wine "$@"
