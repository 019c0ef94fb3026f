#!/usr/bin/env bash
# ctest lists each test where it runs: the Secret Service steps run inside secret-service.sh on
# its private session bus, so ctest lists that script and not the steps, which alone would
# only be skipped.
# Usage: ctest-listing.sh KORVANE_BIN UNIT_TESTS_BIN E2E_TESTS_BIN
set -euo pipefail

build="$(dirname "$1")"
fail() { echo "FAIL: $*"; exit 1; }

listing="$(ctest --test-dir "$build" -N)" || fail "ctest -N ended with $?"
grep -q ' script\.secret-service$' <<<"$listing" || { echo "$listing"; fail "secret-service.sh is not listed"; }
if steps="$(grep -E ' (SecretServiceStore|ConfigSecretService)\.' <<<"$listing")"; then
    echo "$steps"
    fail "steps of secret-service.sh are listed on their own"
fi

echo "PASS: ctest-listing"
