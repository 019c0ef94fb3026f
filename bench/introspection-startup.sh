#!/usr/bin/env bash
# Start-up of the commands that need no service, against `korvane --version`: they should
# cost about the same, since neither loads libcurl nor probes a secret store.
# Usage: bench/introspection-startup.sh [KORVANE_BIN]   (default: build/korvane)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
korvane="${1:-$root/build/korvane}"
"$root/scripts/install-deps.sh" bench

home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
cd "$home"
HOME="$home" hyperfine --warmup 20 --runs 300 -N \
    "$korvane --version" \
    "$korvane schema" \
    "$korvane schema invoice create --json" \
    "$korvane commands --json" \
    "$korvane completion bash"
