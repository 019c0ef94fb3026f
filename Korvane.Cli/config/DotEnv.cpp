#include "Korvane.Cli/config/DotEnv.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "Korvane.Cli/config/TextFile.h"
#include "Korvane.Cli/platform/Console.h"
#include "Korvane.Cli/platform/Unicode.h"

namespace Korvane::Cli::Config {

namespace {

namespace fs = std::filesystem;
using Platform::Unicode::Trim;

// Another user can plant a ".env" in a shared folder above ours (/tmp), or a link there to a
// file of ours, or write into a file that every user may change, and point the endpoint, and
// with it our API key, at their server. So only files of our own or of root that no other user
// can write are read; the answer is why a file is not.
constexpr std::string_view NotOwned = "not owned by you";

std::optional<std::string_view> Distrust(const struct stat& info) {
    if (info.st_uid != geteuid() && info.st_uid != 0) return NotOwned;
    if (!S_ISLNK(info.st_mode) && (info.st_mode & S_IWOTH) != 0) return "writable by every user";
    return std::nullopt;
}

struct Found {
    fs::path path;
    bool link;
    std::optional<std::string_view> distrust;
};

std::optional<Found> FindFile(fs::path folder) {
    for (;;) {
        fs::path candidate = folder / ".env";
        struct stat own {};
        struct stat target {};
        // Only a regular file counts, also behind a link: a folder of that name does not, and a
        // pipe would block. A link must be trusted itself as well as what it points at.
        if (lstat(candidate.c_str(), &own) == 0 && stat(candidate.c_str(), &target) == 0 &&
            S_ISREG(target.st_mode)) {
            const bool link = S_ISLNK(own.st_mode);
            std::optional<std::string_view> distrust = Distrust(own);
            if (!distrust) distrust = Distrust(target);
            return Found{std::move(candidate), link, distrust};
        }
        fs::path parent = folder.parent_path();
        if (parent.empty() || parent == folder) return std::nullopt;
        folder = std::move(parent);
    }
}

// The file's content, or why it is not read when what was opened is not a trusted regular
// file (it was replaced after it was found).
std::variant<std::string, std::string_view> ReadTrusted(const Found& found) {
    const int fd =
        open(found.path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | (found.link ? 0 : O_NOFOLLOW));
    if (fd < 0 && errno == ELOOP) return NotOwned;
    if (fd < 0) ThrowFileError("cannot open .env file", found.path);
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return NotOwned;
    }
    if (const std::optional<std::string_view> distrust = Distrust(info)) {
        close(fd);
        return *distrust;
    }
    std::string content;
    const int error = ReadToEnd(fd, content);
    close(fd);
    if (error != 0) ThrowFileError("cannot read .env file", found.path, error);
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
    const std::variant<std::string, std::string_view> content =
        found->distrust ? std::variant<std::string, std::string_view>(*found->distrust) : ReadTrusted(*found);
    if (const auto* distrust = std::get_if<std::string_view>(&content)) {
        Platform::Console::Err() << "Warning: ignoring .env file " << *distrust << ": "
                                 << Platform::Console::ErrorText(found->path.string()) << Platform::NewLine;
        return;
    }
    for (const std::string& line : SplitTextLines(std::get<std::string>(content))) SetFromLine(line);
}

std::string_view DotEnv::Unquote(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

}  // namespace Korvane::Cli::Config
