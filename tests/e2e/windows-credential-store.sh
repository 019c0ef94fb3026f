#!/usr/bin/env bash
# The Windows Credential Manager store against real credential functions: a Windows program of
# the store's sources alone (tests/windows), cross-built with mingw-w64 and run under Wine in a
# fresh prefix, whose advapi32 keeps generic credentials for real.
# Skipped (77) where the cross compiler or Wine is missing or cannot run.
# Usage: windows-credential-store.sh [KORVANE_BIN UNIT_TESTS_BIN E2E_TESTS_BIN] (not used)
exec bash "$(dirname "$0")/../windows/run-check.sh" windows-credential-store \
    tests/windows/WindowsSecretStoreCheck.cpp Korvane.Cli/config/keychain/WindowsSecretStore.cpp \
    Korvane.Cli/platform/UnicodeEncoding.cpp -ladvapi32
