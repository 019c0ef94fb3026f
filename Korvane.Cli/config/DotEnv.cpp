#include "Korvane.Cli/config/DotEnv.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>

#include "Korvane.Cli/config/TextFile.h"
#include "Korvane.Cli/platform/Console.h"
#include "Korvane.Cli/platform/Unicode.h"

namespace Korvane::Cli::Config {

namespace {

namespace fs = std::filesystem;
using Platform::Unicode::Trim;

// Another user can plant a ".env" in a shared folder above ours (/tmp) and point the endpoint,
// and with it our API key, at their server; so only files of our own or of root are read.
bool IsTrustedOwner(const struct stat& info) {
    return info.st_uid == geteuid() || info.st_uid == 0;
}

struct Found {
    fs::path path;
    bool trusted;
};

std::optional<Found> FindFile(fs::path folder) {
    for (;;) {
        fs::path candidate = folder / ".env";
        struct stat info {};
        // Only a regular file counts: a folder of that name does not, and a pipe would block.
        if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
            return Found{std::move(candidate), IsTrustedOwner(info)};
        }
        fs::path parent = folder.parent_path();
        if (parent.empty() || parent == folder) return std::nullopt;
        folder = std::move(parent);
    }
}

// The file's content, or none when what was opened is not a trusted regular file (it was
// replaced after it was found).
std::optional<std::string> ReadTrusted(const fs::path& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) ThrowFileError("cannot open .env file", path);
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || !IsTrustedOwner(info)) {
        close(fd);
        return std::nullopt;
    }
    std::string content;
    char buffer[8192];
    for (;;) {
        const ssize_t count = read(fd, buffer, sizeof buffer);
        if (count == 0) break;
        if (count < 0) {
            if (errno == EINTR) continue;
            const int error = errno;
            close(fd);
            ThrowFileError("cannot read .env file", path, error);
        }
        content.append(buffer, static_cast<std::size_t>(count));
    }
    close(fd);
    return content;
}

void SetFromLine(std::string_view line) {
    line = Trim(line);
    if (line.empty() || line.front() == '#') return;
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos || equals == 0) return;
    const std::string name(Trim(line.substr(0, equals)));
    const std::string value(DotEnv::Unquote(Trim(line.substr(equals + 1))));
    // Without overwriting: the real environment, and the first line for a name, win.
    setenv(name.c_str(), value.c_str(), 0);
}

}  // namespace

void DotEnv::Load() {
    std::error_code error;
    const fs::path workingFolder = fs::current_path(error);
    // A working folder that was removed has no ".env" to offer.
    if (!error) Load(workingFolder);
}

void DotEnv::Load(const fs::path& startFolder) {
    const std::optional<Found> found = FindFile(startFolder);
    if (!found) return;
    // An untrusted file is never opened, so one that cannot be read does not stop the program.
    const std::optional<std::string> content = found->trusted ? ReadTrusted(found->path) : std::nullopt;
    if (!content) {
        Platform::Console::Err() << "Warning: ignoring .env file not owned by you: " << found->path.string()
                                 << Platform::NewLine;
        return;
    }
    for (const std::string& line : SplitTextLines(*content)) SetFromLine(line);
}

std::string_view DotEnv::Unquote(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

}  // namespace Korvane::Cli::Config
