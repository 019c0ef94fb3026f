#!/usr/bin/env bash
# Builds korvane and every test, then runs them all: once in the Release build (the end-to-end
# tests again against the Windows build under Wine), once under AddressSanitizer and
# UndefinedBehaviorSanitizer; then the signal tests under ThreadSanitizer, and each fuzz target
# for a bounded time.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
jobs="$(nproc)"

# Tests on explicitly: a build/ configured without them earlier would otherwise keep that.
"$root/scripts/build.sh" "$root/build" -DKORVANE_TESTS=ON
(cd "$root/build" && ctest --output-on-failure -j "$jobs" --timeout 300)

# The Windows build, and the end-to-end tests against it under Wine.
"$root/scripts/test-windows.sh"

"$root/scripts/build.sh" "$root/build-sanitize" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVANE_SANITIZE=ON \
  -DKORVANE_TESTS=ON
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
(cd "$root/build-sanitize" && ctest --output-on-failure -j "$jobs" --timeout 600)

"$root/scripts/tsan.sh"
"$root/scripts/fuzz.sh"
