/*
 * Implements file access on Windows: path handling, ownership and access checks, reading, and a
 * lock between processes. Paths come in as UTF-8 and are widened just before each system call.
 * Facts about a file are read from an open handle, so they describe the very object that was
 * opened, even if its name is given to another one meanwhile. Failures come back as an empty
 * optional or an errno value, or are thrown where a private folder or a lock file cannot be had.
 */
#include "Korvane.Cli/platform/Files.h"

#include <aclapi.h>
#include <windows.h>

#include <cerrno>
#include <memory>
#include <thread>
#include <vector>

#include "Korvane.Cli/platform/windows/ErrorNumbers.h"
#include "Korvane.Cli/platform/windows/WideText.h"

namespace Korvane::Cli::Platform::Files {

namespace {

// Handles are stored as integers, with -1 for none; INVALID_HANDLE_VALUE has the same value.
HANDLE HandleOf(std::intptr_t handle) {
    return reinterpret_cast<HANDLE>(handle);
}

std::intptr_t ValueOf(HANDLE handle) {
    return reinterpret_cast<std::intptr_t>(handle);
}

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

// The length of a path's root: "C:\", "C:", "\\server\share\", "\", or none for a relative path.
std::size_t RootLength(std::string_view path) {
    if (path.size() >= 2 && path[1] == ':') return path.size() > 2 && IsSeparator(path[2]) ? 3 : 2;
    if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
        // The server's and the share's names both belong to the root.
        std::size_t end = 2;
        // For "\\srv\share\dir" the first pass stops at index 5 and steps to 6, the second stops
        // at 11 and steps to 12, so the root is "\\srv\share\". A path that ends within either
        // name is all root.
        for (int name = 0; name < 2; ++name) {
            while (end < path.size() && !IsSeparator(path[end])) ++end;
            if (end == path.size()) return end;
            ++end;
        }
        return end;
    }
    return !path.empty() && IsSeparator(path[0]) ? 1 : 0;
}

// unique_ptr skips its deleter only for null, so INVALID_HANDLE_VALUE has to become null before it
// is wrapped.
struct HandleCloser {
    void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using UniqueHandle = std::unique_ptr<std::remove_pointer_t<HANDLE>, HandleCloser>;

struct LocalFreer {
    void operator()(void* memory) const { LocalFree(memory); }
};

// The user the program runs as.
const std::vector<unsigned char>& UserSid() {
    // Worked out once and kept for the life of the process; empty if the token could not be read,
    // and then only the system accounts match in IsUserOrSystem.
    static const std::vector<unsigned char> sid = [] {
        std::vector<unsigned char> copy;
        HANDLE token = nullptr;
        if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return copy;
        const UniqueHandle owned(token);
        DWORD size = 0;
        // This call is expected to fail: it only reports the size the buffer needs.
        GetTokenInformation(token, TokenUser, nullptr, 0, &size);
        std::vector<unsigned char> buffer(size);
        if (size == 0 || !GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) return copy;
        const PSID user = reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid;
        // The SID that TOKEN_USER points to lies inside `buffer`, which ends with this lambda, so
        // its bytes are copied out.
        copy.assign(static_cast<unsigned char*>(user),
                    static_cast<unsigned char*>(user) + GetLengthSid(user));
        return copy;
    }();
    return sid;
}

bool IsUserOrSystem(PSID owner) {
    const std::vector<unsigned char>& user = UserSid();
    if (!user.empty() && EqualSid(owner, const_cast<unsigned char*>(user.data()))) return true;
    // The Administrators group counts as the system, since files created by elevated programs
    // often belong to it.
    return IsWellKnownSid(owner, WinLocalSystemSid) || IsWellKnownSid(owner, WinBuiltinAdministratorsSid);
}

// Whether the access list lets every user (Everyone, the authenticated users or the Users
// group) change the file. No access list at all lets everyone do anything.
bool WritableByEveryone(PACL dacl) {
    if (!dacl) return true;
    constexpr ACCESS_MASK Changes =
        FILE_WRITE_DATA | FILE_APPEND_DATA | GENERIC_WRITE | GENERIC_ALL | WRITE_DAC | WRITE_OWNER;
    for (DWORD index = 0; index < dacl->AceCount; ++index) {
        void* entry = nullptr;
        if (!GetAce(dacl, index, &entry)) continue;
        const auto* header = static_cast<const ACE_HEADER*>(entry);
        // Inherit-only entries apply to children, not to this object. Deny entries are skipped as
        // well, so a deny does not cancel out an allow: the answer leans towards "writable".
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE || (header->AceFlags & INHERIT_ONLY_ACE) != 0)
            continue;
        auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(entry);
        if ((allowed->Mask & Changes) == 0) continue;
        // The SID is stored inline at the end of the entry; SidStart is merely its first part,
        // hence the address.
        const PSID sid = &allowed->SidStart;
        if (IsWellKnownSid(sid, WinWorldSid) || IsWellKnownSid(sid, WinAuthenticatedUserSid) ||
            IsWellKnownSid(sid, WinBuiltinUsersSid))
            return true;
    }
    return false;
}

std::optional<FileFacts> FactsOfHandle(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(handle, &information)) return std::nullopt;
    FileFacts facts;
    const DWORD attributes = information.dwFileAttributes;
    facts.regular = GetFileType(handle) == FILE_TYPE_DISK && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    // Any reparse point counts, junctions as well as symbolic links. It shows only if the handle
    // was opened with FILE_FLAG_OPEN_REPARSE_POINT; otherwise the handle is the target's.
    facts.link = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    PSID owner = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetSecurityInfo(handle, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                        &owner, nullptr, &dacl, nullptr, &descriptor) == ERROR_SUCCESS) {
        // `owner` and `dacl` point into the descriptor, so it is freed only after both have been
        // examined.
        const std::unique_ptr<void, LocalFreer> freed(descriptor);
        facts.ownedByUserOrSystem = owner && IsUserOrSystem(owner);
        facts.writableByEveryone = WritableByEveryone(dacl);
    }
    return facts;
}

// Opens `path` to look at it (its attributes and security), a folder too; none on failure.
UniqueHandle OpenToLookAt(const std::string& path, bool followLinks) {
    // Asks for no access to the data, so a file that others hold open exclusively can still be
    // examined. Without FILE_FLAG_BACKUP_SEMANTICS a folder could not be opened.
    const HANDLE handle =
        CreateFileW(WideText::FromUtf8(path).c_str(), FILE_READ_ATTRIBUTES | READ_CONTROL,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS | (followLinks ? 0 : FILE_FLAG_OPEN_REPARSE_POINT), nullptr);
    return UniqueHandle(handle == INVALID_HANDLE_VALUE ? nullptr : handle);
}

}  // namespace

// Never cuts into the root: "C:\a\b\" gives "C:\a", "C:\a" gives "C:\", and "C:\" gives none. A
// relative name of one part, such as "a", has none either. The result is a view into `folder` and
// must not outlive its text.
std::optional<std::string_view> ParentFolder(std::string_view folder) {
    const std::size_t root = RootLength(folder);
    std::size_t end = folder.size();
    while (end > root && IsSeparator(folder[end - 1])) --end;
    if (end <= root) return std::nullopt;
    while (end > root && !IsSeparator(folder[end - 1])) --end;
    if (end == root) return root == 0 ? std::nullopt : std::optional(folder.substr(0, root));
    while (end > root && IsSeparator(folder[end - 1])) --end;
    return folder.substr(0, end);
}

std::optional<std::string> WorkingFolder() {
    std::wstring folder(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetCurrentDirectoryW(static_cast<DWORD>(folder.size()), folder.data());
        if (length == 0) return std::nullopt;
        // On success the length leaves out the terminating null; if the buffer is too small it is
        // the size needed, null included. A folder of 300 characters first gives 301, then 300 in
        // a buffer of 301. The loop also copes with a folder that changes between the calls.
        if (length < folder.size()) return WideText::ToUtf8(std::wstring_view(folder.data(), length));
        folder.resize(length);
    }
}

std::optional<std::string> RealPath(const std::string& path) {
    // Links are followed, so the handle is the final target's and its path is the resolved one.
    // The path must exist.
    const UniqueHandle handle = OpenToLookAt(path, true);
    if (!handle) return std::nullopt;
    std::wstring real(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetFinalPathNameByHandleW(handle.get(), real.data(),
                                                       static_cast<DWORD>(real.size()), FILE_NAME_NORMALIZED);
        if (length == 0) return std::nullopt;
        if (length < real.size()) return WideText::ToUtf8(std::wstring_view(real.data(), length));
        // The same protocol as in WorkingFolder: a length that does not fit is the size to retry
        // with.
        real.resize(length);
    }
}

void CreatePrivateFolder(const std::string& folder) {
    const std::filesystem::path path = FromUtf8(folder);
    if (folder.empty() || std::filesystem::is_directory(path)) return;
    // Another process may create the folder after the check above, so ERROR_ALREADY_EXISTS is no
    // failure below.
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
    // No security of its own: the folder inherits the access list of the one above it.
    if (!CreateDirectoryW(path.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        ThrowFileError("cannot create folder", folder, LastErrorNumber());
}

std::optional<FileFacts> FactsOf(const std::string& path, bool followLinks) {
    const UniqueHandle handle = OpenToLookAt(path, followLinks);
    if (!handle) return std::nullopt;
    return FactsOfHandle(handle.get());
}

void ReadableFile::Close() {
    if (handle_ != -1) CloseHandle(HandleOf(handle_));
    // Back to -1, so that a second Close does nothing and cannot close a handle whose value the
    // system has since reused.
    handle_ = -1;
}

// Windows has no FIFO in its file system that an open would wait on: `wait` changes nothing.
int ReadableFile::Open(const std::string& path, Links links, Wait) {
    Close();
    const std::wstring wide = WideText::FromUtf8(path);
    const HANDLE handle = CreateFileW(
        wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, links == Links::Refuse ? FILE_FLAG_OPEN_REPARSE_POINT : 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        // Saved first, because GetFileAttributesW may overwrite the last error.
        const DWORD error = GetLastError();
        // A folder is refused at the open here, where POSIX systems refuse its read.
        const DWORD attributes = GetFileAttributesW(wide.c_str());
        if (error == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES &&
            (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
            return EISDIR;
        return ErrorNumberOf(error);
    }
    handle_ = ValueOf(handle);
    // With Links::Refuse the open succeeds on the link itself instead of its target, so the link
    // has to be detected afterwards and turned into ELOOP. Checking the handle leaves no gap in
    // which the path could be swapped.
    if (links == Links::Refuse) {
        const std::optional<FileFacts> facts = Facts();
        if (facts && facts->link) {
            Close();
            return ELOOP;
        }
    }
    return 0;
}

std::optional<FileFacts> ReadableFile::Facts() const {
    return FactsOfHandle(HandleOf(handle_));
}

// Returns 0 or an errno value. The end of input is 0 with `count` at 0, and a read may deliver
// fewer bytes than `size`.
int ReadableFile::ReadSome(char* buffer, std::size_t size, std::size_t& count) {
    DWORD read = 0;
    count = 0;
    if (!ReadFile(HandleOf(handle_), buffer, static_cast<DWORD>(size), &read, nullptr)) {
        // A pipe whose writer closed it has ended.
        return GetLastError() == ERROR_BROKEN_PIPE ? 0 : LastErrorNumber();
    }
    count = read;
    return 0;
}

FileLock::~FileLock() {
    if (handle_ != -1) CloseHandle(HandleOf(handle_));  // releases the lock
}

bool FileLock::Acquire(const std::string& path, std::chrono::milliseconds wait) {
    // Never through a link; a new lock file inherits the private access of its folder.
    const HANDLE handle =
        CreateFileW(WideText::FromUtf8(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                    FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) ThrowFileError("cannot open the lock file", path, LastErrorNumber());
    // Owns the handle until the lock is held, so each throw below and the timeout close it.
    UniqueHandle file(handle);
    const std::optional<FileFacts> facts = FactsOfHandle(handle);
    if (facts && facts->link) ThrowFileError("cannot open the lock file", path, ELOOP);
    // Polled rather than a blocking LockFileEx, so that the wait has a bound.
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        // A zeroed OVERLAPPED means offset 0: all contenders lock the same first byte. Windows
        // allows this beyond the end of a file, so the lock file can stay empty.
        OVERLAPPED start{};
        if (LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &start)) {
            handle_ = ValueOf(file.release());
            return true;
        }
        const DWORD error = GetLastError();
        // Only a lock held elsewhere is worth waiting for; other errors would not pass with time.
        if (error != ERROR_LOCK_VIOLATION) ThrowFileError("cannot lock file", path, ErrorNumberOf(error));
        // Checked after the attempt, so a wait of zero still tries once. With 25 ms, tries come at
        // roughly 0, 10, 20 and 30 ms before false is returned.
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace Korvane::Cli::Platform::Files
