#include "Korvane.Cli/platform/SafeFileWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>

#include "Korvane.Cli/platform/Files.h"

namespace Korvane::Cli::Platform::SafeFileWriter {

namespace fs = std::filesystem;

namespace {

using Files::ThrowFileError;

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

void WriteAll(int fd, std::string_view bytes, const std::string& destination,
              const CancellationToken& token) {
    while (!bytes.empty()) {
        ThrowIfCancelled(token);
        const ssize_t count = write(fd, bytes.data(), std::min(bytes.size(), PieceSize));
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) ThrowFileError("cannot write file", destination, errno);
        bytes.remove_prefix(static_cast<std::size_t>(count));
    }
}

mode_t DefaultNewFileMode() {
    // umask can only be read by setting it; the program runs one command on one thread here.
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

void WriteInPlace(const std::string& destination, std::string_view bytes, const CancellationToken& token) {
    // A pipe opens only once a reader comes: an interrupt while waiting cancels the run.
    int fd;
    while ((fd = open(destination.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC)) < 0 && errno == EINTR) {
        ThrowIfCancelled(token);
    }
    if (fd < 0) ThrowFileError("cannot open file", destination, errno);
    OpenFile file(fd, {});
    WriteAll(fd, bytes, destination, token);
    if (const int error = file.Close()) ThrowFileError("cannot write file", destination, error);
}

}  // namespace

void Write(const std::string& destination, std::string_view bytes, const CancellationToken& token,
           Access access) {
    if (destination.empty()) ThrowFileError("cannot write file", destination, ENOENT);
    struct stat status {};
    const bool exists = stat(destination.c_str(), &status) == 0;
    if (!exists && errno != ENOENT) ThrowFileError("cannot write file", destination, errno);
    if (exists && !S_ISREG(status.st_mode)) return WriteInPlace(destination, bytes, token);
    // A rename needs only the folder's permission: a file its user may not write stays refused.
    if (exists && faccessat(AT_FDCWD, destination.c_str(), W_OK, AT_EACCESS) != 0)
        ThrowFileError("cannot write file", destination, errno);

    std::error_code notLinked;
    const fs::path path = Files::FromUtf8(destination);
    const std::string target =
        fs::is_symlink(path, notLinked) ? Files::ToUtf8(fs::weakly_canonical(path)) : destination;
    const fs::path targetPath = Files::FromUtf8(target);
    // Hidden, beside the destination: a rename within one folder replaces the file at once.
    std::string temporary =
        Files::ToUtf8(targetPath.parent_path() /
                      Files::FromUtf8(TemporaryNameStart(Files::ToUtf8(targetPath.filename())) + "XXXXXX"));
    const int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) ThrowFileError("cannot create file", target, errno);
    OpenFile file(fd, temporary);

    const mode_t finalMode = access == Access::OwnerOnly ? 0600
                             : exists                    ? (status.st_mode & 07777)
                                                         : DefaultNewFileMode();
    if (fchmod(fd, finalMode) != 0) ThrowFileError("cannot create file", target, errno);
    WriteAll(fd, bytes, target, token);
    if (fsync(fd) != 0) ThrowFileError("cannot write file", target, errno);
    if (const int error = file.Close()) ThrowFileError("cannot write file", target, error);
    ThrowIfCancelled(token);
    if (rename(file.Path().c_str(), target.c_str()) != 0)
        ThrowFileError("cannot replace file", target, errno);
    file.Keep();
}

}  // namespace Korvane::Cli::Platform::SafeFileWriter
