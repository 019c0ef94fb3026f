#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

// Files and folders as the program names them: paths are UTF-8 text everywhere outside this
// seam, and error numbers are errno values (std::generic_category) on every system.
namespace Korvane::Cli::Platform::Files {

// The separator this system writes between the names of a path (Windows takes '/' as well).
#ifdef _WIN32
inline constexpr char PathSeparator = '\\';
#else
inline constexpr char PathSeparator = '/';
#endif

// A UTF-8 path as the library's path type, and back. The only way the program makes one: on
// Windows a path made from a narrow string would be read in the ANSI code page.
std::filesystem::path FromUtf8(std::string_view path);
std::string ToUtf8(const std::filesystem::path& path);

// Throws std::filesystem::filesystem_error for the path with the error number `error`.
[[noreturn]] void ThrowFileError(const char* what, std::string_view path, int error);

// `name` inside `folder` (none: the working folder). Plain text work: path objects cost a good
// part of the start-up of a short command.
std::string Join(std::string_view folder, std::string_view name);

// The folder that holds `folder`, or none above a root or a relative path's first folder.
std::optional<std::string_view> ParentFolder(std::string_view folder);

// The user's home folder (on Windows the user's profile folder); empty when it cannot be told.
std::string HomeFolder();

// The working folder; none when it cannot be told (it was removed).
std::optional<std::string> WorkingFolder();

// The path with every link resolved, or none when it cannot be resolved.
std::optional<std::string> RealPath(const std::string& path);

// Creates the folder when it does not exist, and the folders above it that are missing. The
// folder itself (not those above it) is private to the user: on POSIX systems only its owner
// may enter it; on Windows it keeps the access list it inherits from the folder above it,
// which under the user's profile folder admits only the user and the system.
void CreatePrivateFolder(const std::string& folder);

// What the file system tells of a file.
struct FileFacts {
    bool regular = false;
    // A symbolic link (on Windows any reparse point: a link or a junction), not what it names.
    bool link = false;
    // Owned by the user running the program or by the system (root; on Windows SYSTEM or the
    // Administrators group).
    bool ownedByUserOrSystem = false;
    // Every user of the system may change it.
    bool writableByEveryone = false;
};

// The facts of what `path` names, or of the link itself when `followLinks` is false; none when
// the name cannot be looked at (a missing file among others).
std::optional<FileFacts> FactsOf(const std::string& path, bool followLinks);

// A file open for reading; closed when this goes away.
class ReadableFile {
  public:
    enum class Links { Follow, Refuse };
    enum class Wait { ForWriter, NoWait };

    ReadableFile() = default;
    ReadableFile(ReadableFile&& other) noexcept;
    ReadableFile& operator=(ReadableFile&& other) noexcept;
    ~ReadableFile();

    // Opens `path`; answers 0 or the error number (ENOENT for a missing file, ELOOP for a link
    // that is refused). An interrupted open is tried again. The open of a FIFO waits for its
    // writer unless `wait` is NoWait.
    int Open(const std::string& path, Links links = Links::Follow, Wait wait = Wait::ForWriter);

    // The facts of the open file, or none when the system cannot tell them.
    std::optional<FileFacts> Facts() const;

    // Appends the rest of the file to `content`: answers 0, the error number of the read that
    // failed, or EFBIG when the file holds more than `limit` bytes more. Interrupted reads
    // are tried again.
    int ReadToEnd(std::string& content, std::size_t limit = std::numeric_limits<std::size_t>::max());

  private:
    void Close();
    // Reads at most `size` bytes into `buffer` and sets `count` (0 at the end of the file):
    // answers 0 or the error number. An interrupted read is tried again.
    int ReadSome(char* buffer, std::size_t size, std::size_t& count);

    // The system's handle (a descriptor, or a Windows HANDLE); -1 when none is open.
    std::intptr_t handle_ = -1;
};

// An exclusive lock of a lock file, created private to the user when missing and never opened
// through a link; let go when this goes away, or when the process ends.
class FileLock {
  public:
    FileLock() = default;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    ~FileLock();

    // Waits at most `wait` for another holder to let go, polling so that the wait has a bound.
    // Answers false when the wait ran out. Throws std::filesystem::filesystem_error when the
    // lock file cannot be opened or locked.
    bool Acquire(const std::string& path, std::chrono::milliseconds wait);

  private:
    std::intptr_t handle_ = -1;
};

}  // namespace Korvane::Cli::Platform::Files
