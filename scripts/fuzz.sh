#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, AddressSanitizer and UndefinedBehaviorSanitizer, and
# runs each from its seed corpus in fuzz/corpus for a bounded time (FUZZ_SECONDS, 30 by
# default). Fails on any crash, leak, time-out or sanitizer report; what failed is kept in
# build-fuzz/artifacts. Prints, per target, the inputs run and the time taken.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${FUZZ_SECONDS:-30}"
build="$root/build-fuzz"

"$root/scripts/install-deps.sh" fuzz
"$root/scripts/build.sh" "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVANE_FUZZ=ON -DKORVANE_TESTS=OFF \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++

artifacts="$build/artifacts"
mkdir -p "$artifacts"
export ASAN_OPTIONS=detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
failed=0
for target in "$build"/fuzz/fuzz_*; do
  name="$(basename "$target")"
  seeds="$root/fuzz/corpus/${name#fuzz_}"
  found="$(mktemp -d)"
  log="$build/$name.log"
  # New inputs go to a folder of the run's own, so the repository's corpus stays small.
  if "$target" "$found" "$seeds" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
       -max_len=65536 -close_fd_mask=3 -print_final_stats=1 -artifact_prefix="$artifacts/$name-" \
       >"$log" 2>&1; then
    result="ok"
  else
    result="FAILED (log: $log)"
    failed=1
  fi
  runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")"
  time="$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$log")"
  echo "$name: ${runs:-?} runs in ${time:-?} s, $result"
  rm -rf "$found"
done
exit "$failed"
