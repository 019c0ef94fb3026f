#include "Korvane.Cli/platform/SafeFileWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <system_error>

namespace Korvane::Cli::Platform::SafeFileWriter {

namespace fs = std::filesystem;

namespace {

// Between pieces the write looks at the cancellation token.
constexpr std::size_t PieceSize = std::size_t{1} << 20;

[[noreturn]] void Fail(const char* what, const fs::path& path, int error) {
    throw fs::filesystem_error(what, path, std::error_code(error, std::generic_category()));
}

void ThrowIfCancelled(const CancellationToken& token) {
    if (token.IsCancellationRequested()) throw OperationCanceledException("The write was cancelled.");
}

// An open file being written: closed in every outcome, and a temporary one removed unless kept.
class OpenFile {
  public:
    OpenFile(int fd, std::string temporaryPath) : fd_(fd), path_(std::move(temporaryPath)) {}
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    ~OpenFile() {
        if (fd_ >= 0) close(fd_);
        if (!path_.empty()) unlink(path_.c_str());
    }
    const std::string& Path() const { return path_; }
    // Closes the descriptor; answers the error number of a failed close, or 0.
    int Close() {
        const int result = close(fd_);
        fd_ = -1;
        return result == 0 ? 0 : errno;
    }
    void Keep() { path_.clear(); }

  private:
    int fd_;
    std::string path_;
};

void WriteAll(int fd, std::string_view bytes, const fs::path& destination, const CancellationToken& token) {
    while (!bytes.empty()) {
        ThrowIfCancelled(token);
        const ssize_t count = write(fd, bytes.data(), std::min(bytes.size(), PieceSize));
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) Fail("cannot write file", destination, errno);
        bytes.remove_prefix(static_cast<std::size_t>(count));
    }
}

mode_t DefaultNewFileMode() {
    // umask can only be read by setting it; the program runs one command on one thread here.
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// The mkostemp pattern of a temporary file for `name`. Only the start of the name is kept, so
// that a destination whose name is as long as the folder allows still gets a temporary file.
std::string TemporaryName(std::string_view name) {
    constexpr std::size_t KeptBytes = 32;
    if (name.size() > KeptBytes) {
        std::size_t cut = KeptBytes;
        // Never cut through a UTF-8 sequence: back off over continuation bytes.
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
        name = name.substr(0, cut);
    }
    std::string pattern = ".";
    pattern.append(name).append(".XXXXXX");
    return pattern;
}

void WriteInPlace(const fs::path& destination, std::string_view bytes, const CancellationToken& token) {
    // A pipe opens only once a reader comes: an interrupt while waiting cancels the run.
    int fd;
    while ((fd = open(destination.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC)) < 0 && errno == EINTR) {
        ThrowIfCancelled(token);
    }
    if (fd < 0) Fail("cannot open file", destination, errno);
    OpenFile file(fd, {});
    WriteAll(fd, bytes, destination, token);
    if (const int error = file.Close()) Fail("cannot write file", destination, error);
}

}  // namespace

void Write(const fs::path& destination, std::string_view bytes, const CancellationToken& token,
           std::optional<mode_t> mode) {
    if (destination.empty()) Fail("cannot write file", destination, ENOENT);
    struct stat status {};
    const bool exists = stat(destination.c_str(), &status) == 0;
    if (!exists && errno != ENOENT) Fail("cannot write file", destination, errno);
    if (exists && !S_ISREG(status.st_mode)) return WriteInPlace(destination, bytes, token);
    // A rename needs only the folder's permission: a file its user may not write stays refused.
    if (exists && faccessat(AT_FDCWD, destination.c_str(), W_OK, AT_EACCESS) != 0)
        Fail("cannot write file", destination, errno);

    std::error_code notLinked;
    const fs::path target =
        fs::is_symlink(destination, notLinked) ? fs::weakly_canonical(destination) : destination;
    // Hidden, beside the destination: a rename within one folder replaces the file at once.
    std::string temporary = (target.parent_path() / TemporaryName(target.filename().string())).string();
    const int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) Fail("cannot create file", target, errno);
    OpenFile file(fd, temporary);

    const mode_t finalMode = mode ? *mode : exists ? (status.st_mode & 07777) : DefaultNewFileMode();
    if (fchmod(fd, finalMode) != 0) Fail("cannot create file", target, errno);
    WriteAll(fd, bytes, target, token);
    if (fsync(fd) != 0) Fail("cannot write file", target, errno);
    if (const int error = file.Close()) Fail("cannot write file", target, error);
    ThrowIfCancelled(token);
    if (rename(file.Path().c_str(), target.c_str()) != 0) Fail("cannot replace file", target, errno);
    file.Keep();
}

}  // namespace Korvane::Cli::Platform::SafeFileWriter
