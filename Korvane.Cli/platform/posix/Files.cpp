#include "Korvane.Cli/platform/Files.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <thread>

#include "Korvane.Cli/platform/Environment.h"

namespace Korvane::Cli::Platform::Files {

namespace {

int Descriptor(std::intptr_t handle) {
    return static_cast<int>(handle);
}

FileFacts FactsFrom(const struct stat& info) {
    FileFacts facts;
    facts.regular = S_ISREG(info.st_mode);
    facts.link = S_ISLNK(info.st_mode);
    facts.ownedByUserOrSystem = info.st_uid == geteuid() || info.st_uid == 0;
    // A link's own mode lets everyone write; what counts is the file it names.
    facts.writableByEveryone = !facts.link && (info.st_mode & S_IWOTH) != 0;
    return facts;
}

}  // namespace

std::optional<std::string_view> ParentFolder(std::string_view folder) {
    std::size_t end = folder.find_last_of('/');
    if (end == std::string_view::npos) return std::nullopt;
    while (end > 0 && folder[end - 1] == '/') --end;
    if (end > 0) return folder.substr(0, end);
    if (folder.find_first_not_of('/') == std::string_view::npos) return std::nullopt;
    return folder.substr(0, 1);
}

std::string HomeFolder() {
    if (auto home = Environment::Variable("HOME"); home && !home->empty()) return *home;
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir) return entry->pw_dir;
    return {};
}

std::optional<std::string> WorkingFolder() {
    char buffer[4096];
    if (getcwd(buffer, sizeof buffer)) return std::string(buffer);
    // A deeper one than the buffer holds is asked for again at its length.
    if (errno != ERANGE) return std::nullopt;
    const std::unique_ptr<char, decltype(&std::free)> folder(getcwd(nullptr, 0), &std::free);
    if (!folder) return std::nullopt;
    return std::string(folder.get());
}

std::optional<std::string> RealPath(const std::string& path) {
    const std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
    if (!real) return std::nullopt;
    return std::string(real.get());
}

void CreatePrivateFolder(const std::string& folder) {
    const std::filesystem::path path = FromUtf8(folder);
    if (folder.empty() || std::filesystem::is_directory(path)) return;
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        ThrowFileError("cannot create folder", folder, errno);
}

std::optional<FileFacts> FactsOf(const std::string& path, bool followLinks) {
    struct stat info {};
    if ((followLinks ? stat(path.c_str(), &info) : lstat(path.c_str(), &info)) != 0) return std::nullopt;
    return FactsFrom(info);
}

void ReadableFile::Close() {
    if (handle_ >= 0) close(Descriptor(handle_));
    handle_ = -1;
}

int ReadableFile::Open(const std::string& path, Links links, Wait wait) {
    Close();
    const int flags = O_RDONLY | O_CLOEXEC | (links == Links::Refuse ? O_NOFOLLOW : 0) |
                      (wait == Wait::NoWait ? O_NONBLOCK : 0);
    // A signal may interrupt the open of a FIFO that has no writer yet: the run's own interrupt
    // handling decides how it ends, not a file error.
    int fd = -1;
    while ((fd = open(path.c_str(), flags)) < 0 && errno == EINTR) {
    }
    if (fd < 0) return errno;
    handle_ = fd;
    return 0;
}

std::optional<FileFacts> ReadableFile::Facts() const {
    struct stat info {};
    if (fstat(Descriptor(handle_), &info) != 0) return std::nullopt;
    return FactsFrom(info);
}

int ReadableFile::ReadSome(char* buffer, std::size_t size, std::size_t& count) {
    for (;;) {
        const ssize_t read = ::read(Descriptor(handle_), buffer, size);
        if (read >= 0) {
            count = static_cast<std::size_t>(read);
            return 0;
        }
        if (errno != EINTR) return errno;
    }
}

FileLock::~FileLock() {
    if (handle_ >= 0) close(Descriptor(handle_));  // releases the lock
}

bool FileLock::Acquire(const std::string& path, std::chrono::milliseconds wait) {
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) ThrowFileError("cannot open the lock file", path, errno);
    // Polled rather than a blocking flock, so that the wait has a bound.
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
            handle_ = fd;
            return true;
        }
        const int error = errno;
        if (error == EINTR) continue;
        if (error == EWOULDBLOCK && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        close(fd);
        if (error != EWOULDBLOCK) ThrowFileError("cannot lock file", path, error);
        return false;
    }
}

}  // namespace Korvane::Cli::Platform::Files
