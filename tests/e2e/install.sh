#!/usr/bin/env bash
# `cmake --install` puts korvane, and nothing else, below the prefix it is given, where it runs.
# Usage: install.sh KORVANE_BIN UNIT_TESTS_BIN E2E_TESTS_BIN
set -euo pipefail

build="$(dirname "$1")"
prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

log="$(cmake --install "$build" --prefix "$prefix" 2>&1)" || { echo "$log"; fail "cmake --install ended with $?"; }
installed="$(cd "$prefix" && find . -type f -o -type l | sort)"
[ "$installed" = "./bin/korvane" ] || fail "installed more or less than bin/korvane: $installed"
[ -x "$prefix/bin/korvane" ] || fail "bin/korvane is not executable"
version="$(env -i HOME="$prefix" PATH="$prefix/bin:/usr/bin:/bin" korvane --version)" || fail "korvane --version ended with $?"
[ "$version" = "$("$1" --version)" ] || fail "the installed korvane says '$version'"

echo "PASS: install"
