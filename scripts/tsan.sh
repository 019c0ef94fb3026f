#!/usr/bin/env bash
# Builds the unit tests with ThreadSanitizer and runs the signal tests, whose handlers run
# beside the command; fails on any data race it reports.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/build.sh" "$root/build-tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVANE_THREAD_SANITIZE=ON
TSAN_OPTIONS=halt_on_error=1 "$root/build-tsan/tests/korvane_unit_tests" --gtest_filter='CommandLineSignals.*' \
  --gtest_brief=1
