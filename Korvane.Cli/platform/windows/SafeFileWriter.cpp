#include "Korvane.Cli/platform/SafeFileWriter.h"

#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <random>
#include <string>

#include "Korvane.Cli/platform/Files.h"
#include "Korvane.Cli/platform/windows/ErrorNumbers.h"
#include "Korvane.Cli/platform/windows/WideText.h"

namespace Korvane::Cli::Platform::SafeFileWriter {

namespace fs = std::filesystem;

namespace {

using Files::ThrowFileError;

// How long a move over a file that is open elsewhere is tried: 40 times 25 ms.
constexpr int MoveAttempts = 40;
constexpr DWORD MovePauseMilliseconds = 25;

// A handle being written: closed in every outcome, and a temporary file removed unless kept.
class OpenFile {
  public:
    OpenFile(HANDLE handle, std::wstring temporaryPath) : handle_(handle), path_(std::move(temporaryPath)) {}
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    ~OpenFile() {
        if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
        if (!path_.empty()) DeleteFileW(path_.c_str());
    }
    HANDLE Handle() const { return handle_; }
    const std::wstring& Path() const { return path_; }
    // Closes the handle; answers the error number of a failed close, or 0.
    int Close() {
        const bool closed = CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
        return closed ? 0 : LastErrorNumber();
    }
    void Keep() { path_.clear(); }

  private:
    HANDLE handle_;
    std::wstring path_;
};

void WriteAll(HANDLE handle, std::string_view bytes, const std::string& destination,
              const CancellationToken& token) {
    while (!bytes.empty()) {
        ThrowIfCancelled(token);
        DWORD count = 0;
        if (!WriteFile(handle, bytes.data(), static_cast<DWORD>(std::min(bytes.size(), PieceSize)), &count,
                       nullptr))
            ThrowFileError("cannot write file", destination, LastErrorNumber());
        bytes.remove_prefix(count);
    }
}

// A unique ending for a temporary file's name; a clash is tried again with another.
std::wstring UniqueEnding() {
    static std::minstd_rand generator(std::random_device{}() ^ GetCurrentProcessId());
    constexpr wchar_t Letters[] = L"abcdefghijklmnopqrstuvwxyz0123456789";
    std::wstring ending(6, L'\0');
    for (wchar_t& letter : ending) letter = Letters[generator() % (std::size(Letters) - 1)];
    return ending;
}

// Creates the hidden-by-name temporary file beside `target` (a UTF-8 path).
OpenFile CreateTemporary(const std::string& target) {
    const fs::path path = Files::FromUtf8(target);
    const std::wstring start =
        (path.parent_path() / Files::FromUtf8(TemporaryNameStart(Files::ToUtf8(path.filename())))).wstring();
    constexpr int Attempts = 100;
    for (int attempt = 0; attempt < Attempts; ++attempt) {
        std::wstring temporary = start + UniqueEnding();
        // Made without a security of its own, it inherits the access list of its folder, which
        // the move keeps.
        const HANDLE handle = CreateFileW(temporary.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                                          FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE) return OpenFile(handle, std::move(temporary));
        if (GetLastError() != ERROR_FILE_EXISTS)
            ThrowFileError("cannot create file", target, LastErrorNumber());
    }
    ThrowFileError("cannot create file", target, EEXIST);
}

}  // namespace

// Access::Kept and Access::OwnerOnly come to the same here: the new file has the access list it
// inherits from its folder, as any new file there would.
void Write(const std::string& destination, std::string_view bytes, const CancellationToken& token, Access) {
    if (destination.empty()) ThrowFileError("cannot write file", destination, ENOENT);
    const std::wstring wide = WideText::FromUtf8(destination);
    // Opening for writing tells at once whether the user may write an existing file, and what it
    // is; a console, a pipe or a device is written through this handle, so that a pipe's one
    // connection is not spent on a look.
    const HANDLE existing = CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (existing != INVALID_HANDLE_VALUE) {
        OpenFile file(existing, {});
        if (GetFileType(existing) != FILE_TYPE_DISK) {
            WriteAll(existing, bytes, destination, token);
            if (const int error = file.Close()) ThrowFileError("cannot write file", destination, error);
            return;
        }
        // Windows refuses to open a read-only file for writing, but an administrator's open may
        // pass, and the move would replace it.
        BY_HANDLE_FILE_INFORMATION information{};
        if (GetFileInformationByHandle(existing, &information) &&
            (information.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0)
            ThrowFileError("cannot write file", destination, EACCES);
    } else if (const DWORD error = GetLastError();
               error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) {
        const DWORD attributes = GetFileAttributesW(wide.c_str());
        const bool folder =
            attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        ThrowFileError("cannot write file", destination, folder ? EISDIR : ErrorNumberOf(error));
    }

    // A linked destination stays linked: the file it names is replaced.
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    const bool linked =
        attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    const std::string target = linked ? Files::RealPath(destination).value_or(destination) : destination;

    OpenFile file = CreateTemporary(target);
    WriteAll(file.Handle(), bytes, target, token);
    if (!FlushFileBuffers(file.Handle())) ThrowFileError("cannot write file", target, LastErrorNumber());
    if (const int error = file.Close()) ThrowFileError("cannot write file", target, error);
    ThrowIfCancelled(token);
    // One rename within the folder: the destination is the old file or the new one, never a
    // mixture, and the move is on the disk when it answers. ReplaceFileW would also carry the old
    // file's access list over, which for the profile file must be the folder's private one.
    const std::wstring wideTarget = WideText::FromUtf8(target);
    for (int attempt = 1; !MoveFileExW(file.Path().c_str(), wideTarget.c_str(),
                                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
         ++attempt) {
        // A file that another program has open cannot be replaced: another korvane command reading
        // the profile file, a virus scanner, a viewer. The move is tried again for a while.
        const DWORD error = GetLastError();
        if ((error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) || attempt == MoveAttempts)
            ThrowFileError("cannot replace file", target, ErrorNumberOf(error));
        ThrowIfCancelled(token);
        Sleep(MovePauseMilliseconds);
    }
    file.Keep();
}

}  // namespace Korvane::Cli::Platform::SafeFileWriter
