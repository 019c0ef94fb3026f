#!/usr/bin/env bash
# The Windows build under Wine beside the Linux build, in one run: start-up of --version, and a
# list of about 50 MB (RECORDS) as JSON and as CSV from the same local server (bench/serve.py)
# to /dev/null. Medians of RUNS runs each (hyperfine), and Windows' time over Linux's. Wine is
# not Windows: the figures say what running under Wine costs, not how fast Windows is.
#
#   bench/windows.sh [path/to/korvane [path/to/korvane.exe]]   (default: build/, build-windows/)
#   RECORDS=123000 RUNS=5 bench/windows.sh
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
linux="$(realpath "${1:-$here/../build/korvane}")"
windows="$(realpath "${2:-$here/../build-windows/korvane.exe}")"
records="${RECORDS:-123000}"
runs="${RUNS:-5}"
"$here/../scripts/install-deps.sh" bench
command -v wine >/dev/null || { echo "wine is missing (scripts/install-deps.sh test installs it)" >&2; exit 1; }

work="$(mktemp -d)"
server_pid=""
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
  wineserver -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# shellcheck source=bench/common.sh
. "$here/common.sh"
start_server "$records"
curl -s "$base/v1/Customers" -o "$work/body.json"

# A fresh prefix, started once, and its server kept for the run: what a later start costs.
mkdir -p "$WINEPREFIX"
wineserver -p
timeout 180 wine cmd /c echo >/dev/null 2>&1 || { echo "Wine cannot run on this machine" >&2; exit 1; }

mkdir -p "$work/home"
cd "$work/home"
export HOME="$work/home" KORVANE_CLI_API_KEY=bench-key

side_by_side() {  # side_by_side NAME ARGUMENTS
  local l w
  l=$(median "$linux $2")
  w=$(median "wine $windows $2")
  printf '%-26s %10s %12s %8s\n' "$1" "$l" "$w" "$(awk -v a="$w" -v b="$l" 'BEGIN { printf "%.1f", a / b }')"
}

printf 'list: %s records, %.1f MiB\n' "$records" "$(awk -v b="$(stat -c %s "$work/body.json")" 'BEGIN { print b / 1048576 }')"
printf '%-26s %10s %12s %8s\n' "" "Linux/s" "Wine/s" "Wine/Linux"
side_by_side "--version" "--version"
side_by_side "customer list, JSON" "--endpoint $base customer list --output json"
side_by_side "customer list, CSV" "--endpoint $base customer list --output csv"
