#!/usr/bin/env bash
# The Windows side of files against Wine's real file functions: a Windows program of the file
# seam's sources alone (tests/windows), cross-built with mingw-w64 and run under Wine: UTF-16
# names, atomic replace leaving no temporary file, devices, locks, file facts and folders.
# Skipped (77) where the cross compiler or Wine is missing or cannot run.
# Usage: windows-files.sh [KORVANE_BIN UNIT_TESTS_BIN E2E_TESTS_BIN] (not used)
exec bash "$(dirname "$0")/../windows/run-check.sh" windows-files tests/windows/WindowsFilesCheck.cpp \
    Korvane.Cli/platform/Files.cpp Korvane.Cli/platform/windows/Files.cpp \
    Korvane.Cli/platform/SafeFileWriter.cpp Korvane.Cli/platform/windows/SafeFileWriter.cpp \
    Korvane.Cli/platform/UnicodeEncoding.cpp -ladvapi32
