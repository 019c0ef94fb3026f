#!/usr/bin/env bash
# Builds the unit tests with ThreadSanitizer and runs the tests of code that runs beside the
# command (signal handlers, the prefault thread, chunks of a list printed by worker threads, a
# long list or a body's UTF-8 checked in pieces at once); fails on any data race it reports.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh" tsan
"$root/scripts/build.sh" "$root/build-tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVANE_THREAD_SANITIZE=ON \
  -DKORVANE_TESTS=ON
TSAN_OPTIONS=halt_on_error=1 "$root/build-tsan/tests/korvane_unit_tests" \
  --gtest_filter='CommandLineSignals.*:PrefaultAhead*:*Chunked*:JsonPieces.*:Unicode.Utf8Validity' --gtest_brief=1
