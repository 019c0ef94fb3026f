#include "Korvane.Cli/config/DotEnv.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "Korvane.Cli/config/TextFile.h"
#include "Korvane.Cli/platform/Console.h"
#include "Korvane.Cli/platform/Unicode.h"

namespace Korvane::Cli::Config {

namespace {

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
    std::string path;
    bool link;
    std::optional<std::string_view> distrust;
};

// The folder that holds `folder`, or none above the root or a relative path's first folder.
// Plain text work: path objects cost a good part of the start-up of a short command.
std::optional<std::string_view> ParentFolder(std::string_view folder) {
    std::size_t end = folder.find_last_of('/');
    if (end == std::string_view::npos) return std::nullopt;
    while (end > 0 && folder[end - 1] == '/') --end;
    if (end > 0) return folder.substr(0, end);
    if (folder.find_first_not_of('/') == std::string_view::npos) return std::nullopt;
    return folder.substr(0, 1);
}

std::optional<Found> FindFile(std::string_view folder) {
    for (;;) {
        std::string candidate(folder);
        if (!candidate.ends_with('/')) candidate += '/';
        candidate += ".env";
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
        const std::optional<std::string_view> parent = ParentFolder(folder);
        if (!parent) return std::nullopt;
        folder = *parent;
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
    char buffer[4096];
    if (getcwd(buffer, sizeof buffer)) {
        Load(std::string(buffer));
        return;
    }
    // A working folder that was removed has no ".env" to offer; a deeper one than the buffer
    // holds is asked for again at its length.
    if (errno != ERANGE) return;
    const std::unique_ptr<char, decltype(&std::free)> folder(getcwd(nullptr, 0), &std::free);
    if (folder) Load(std::string(folder.get()));
}

void DotEnv::Load(const std::string& startFolder) {
    const std::optional<Found> found = FindFile(startFolder);
    if (!found) return;
    // An untrusted file is never opened, so one that cannot be read does not stop the program.
    const std::variant<std::string, std::string_view> content =
        found->distrust ? std::variant<std::string, std::string_view>(*found->distrust) : ReadTrusted(*found);
    if (const auto* distrust = std::get_if<std::string_view>(&content)) {
        Platform::Console::Err() << "Warning: ignoring .env file " << *distrust << ": "
                                 << Platform::Console::ErrorText(found->path) << Platform::NewLine;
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
