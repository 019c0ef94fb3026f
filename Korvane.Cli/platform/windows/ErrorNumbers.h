/*
 * Translates Windows error codes into errno values, so that callers can report and compare one set
 * of numbers on every platform. Several codes share one value, so the translation cannot be
 * reversed.
 */
#pragma once

#include <windows.h>

#include <cerrno>

namespace Korvane::Cli::Platform {

// The errno value the rest of the program reports for a Windows error code.
inline int ErrorNumberOf(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_NET_NAME:
        case ERROR_INVALID_NAME:
        case ERROR_BAD_PATHNAME:
            return ENOENT;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_PRIVILEGE_NOT_HELD:
            return EACCES;
        // Kept apart from a sharing violation, which becomes EACCES: here another handle holds a
        // lock on the bytes, and a later try may succeed.
        case ERROR_LOCK_VIOLATION:
            return EWOULDBLOCK;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            return EEXIST;
        case ERROR_DIRECTORY:
            return ENOTDIR;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return ENOSPC;
        case ERROR_WRITE_PROTECT:
            return EROFS;
        case ERROR_FILENAME_EXCED_RANGE:
            return ENAMETOOLONG;
        case ERROR_CANT_RESOLVE_FILENAME:
            return ELOOP;
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY:
            return ENOMEM;
        case ERROR_NOT_SAME_DEVICE:
            return EXDEV;
        case ERROR_BROKEN_PIPE:
        case ERROR_NO_DATA:
            return EPIPE;
        // ERROR_SUCCESS lands here too, so the result is never 0 and cannot be mistaken for
        // success.
        default:
            return EIO;
    }
}

// The errno value of the calling thread's last Windows error.
inline int LastErrorNumber() {
    // Must run straight after the failed call, since another Windows call may replace the code.
    return ErrorNumberOf(GetLastError());
}

}  // namespace Korvane::Cli::Platform
