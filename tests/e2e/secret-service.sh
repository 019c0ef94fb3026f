#!/usr/bin/env bash
# The Secret Service store against a real Secret Service: a private session bus, a fresh
# keyring in gnome-keyring, our store driven through the unit-test binary one step at a time
# (each step a new process), and secret-tool to look at what landed in the keyring.
# Usage: secret-service.sh KORVANE_BIN UNIT_TESTS_BIN E2E_TESTS_BIN
set -euo pipefail

if [ -z "${KORVANE_IN_TEST_SESSION:-}" ]; then
    for tool in dbus-run-session dbus-send gnome-keyring-daemon secret-tool; do
        command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (scripts/install-deps.sh test installs it)"; exit 1; }
    done
    # A fresh home every run: a keyring left from another run has another password and stays locked.
    home="$(mktemp -d)"
    trap 'rm -rf "$home"' EXIT
    mkdir -m 700 "$home/run"
    env -u DBUS_SESSION_BUS_ADDRESS -u XDG_DATA_HOME -u XDG_CONFIG_HOME -u XDG_CACHE_HOME -u DISPLAY \
        HOME="$home" XDG_RUNTIME_DIR="$home/run" KORVANE_IN_TEST_SESSION=1 \
        timeout 120 dbus-run-session -- bash "$0" "$@"
    exit
fi

korvane="$1"
unit_tests="$2"
e2e_tests="$3"
export KORVANE_BIN="$korvane"
service=com.korvane.cli

fail() { echo "FAIL: $*"; exit 1; }

bus_call() {
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus "$@"
}

echo -n testpw | gnome-keyring-daemon --unlock --components=secrets >/dev/null
# Wait until the daemon owns the name, or D-Bus may start a second one.
for _ in $(seq 50); do
    bus_call org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null \
        | grep -q "boolean true" && break
    sleep 0.1
done
keyring_pid="$(bus_call org.freedesktop.DBus.GetConnectionUnixProcessID string:org.freedesktop.secrets \
    | awk '/uint32/ { print $2 }')"
[ -n "$keyring_pid" ] || fail "the keyring daemon did not take the name org.freedesktop.secrets"
trap 'kill "$keyring_pid" 2>/dev/null || true' EXIT

# Runs one SecretServiceStore step in-process for ACCOUNT with KEY; it must run, not be skipped.
step() {
    local name="$1" account="$2" key="$3" output
    output="$(KORVANE_TEST_SECRET_SERVICE=1 KORVANE_TEST_ACCOUNT="$account" KORVANE_TEST_KEY="$key" \
        "$unit_tests" --gtest_filter="SecretServiceStore.$name" 2>&1)" || { echo "$output"; fail "step $name"; }
    grep -qF "[       OK ] SecretServiceStore.$name" <<<"$output" || { echo "$output"; fail "step $name did not run"; }
}

# What the keyring holds for our service, as secret-tool shows it (it writes attributes to stderr).
keyring() {
    secret-tool search --all service "$service" 2>&1
}

expect_one_item() {
    local account="$1" key="$2" items
    items="$(keyring)"
    [ "$(grep -c '^label = ' <<<"$items")" -eq 1 ] || { echo "$items"; fail "expected exactly one item"; }
    for line in "label = Korvane CLI API Key" "attribute.service = $service" "attribute.account = $account" \
                "schema = $service" "secret = $key"; do
        grep -qxF "$line" <<<"$items" || { echo "$items"; fail "no line '$line'"; }
    done
}

step NeverStoredIsNone default ""
step EmptySecretIsNone empty ""

first_key='kv1-Grüße-€-日本-😀 "quoted" and spaced'
step StoresKey default "$first_key"
expect_one_item default "$first_key"
step FindsKey default "$first_key"

# The welcome screen finds the key stored for "default" (no key in the environment or the file).
welcome="$(env -u KORVANE_CLI_API_KEY "$korvane" 2>&1)" || fail "korvane ended with $?"
grep -q '^Usage: korvane <command> \[options\]$' <<<"$welcome" || { echo "$welcome"; fail "no welcome screen"; }
# ... and a service command takes it from the store.
missing="$(env -u KORVANE_CLI_API_KEY "$korvane" customer list --endpoint http://127.0.0.1:9 2>&1)" && fail "no network failure"
grep -q '"code":"network_error"' <<<"$missing" || { echo "$missing"; fail "the stored key was not used"; }

second_key='kv2-ÆØÅ-second'
step StoresKey default "$second_key"
expect_one_item default "$second_key"

step DeletesKey default ""
[ -z "$(keyring)" ] || { keyring; fail "the key is still in the keyring after delete"; }

# The profile commands end to end against the same keyring (now empty again).
output="$(KORVANE_TEST_SECRET_SERVICE=1 "$e2e_tests" --gtest_filter='ConfigSecretService.*' 2>&1)" \
    || { echo "$output"; fail "profile commands with the keyring"; }
grep -qF "[       OK ] ConfigSecretService." <<<"$output" || { echo "$output"; fail "the profile commands did not run"; }

echo "PASS: secret-service"
