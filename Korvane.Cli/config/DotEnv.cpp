#include "Korvane.Cli/config/DotEnv.h"

#include <cerrno>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "Korvane.Cli/config/TextFile.h"
#include "Korvane.Cli/platform/Console.h"
#include "Korvane.Cli/platform/Environment.h"
#include "Korvane.Cli/platform/Files.h"
#include "Korvane.Cli/platform/Unicode.h"

namespace Korvane::Cli::Config {

namespace {

namespace Files = Platform::Files;
using Platform::Unicode::Trim;

// Another user can plant a ".env" in a shared folder above ours (/tmp), or a link there to a
// file of ours, or write into a file that every user may change, and point the endpoint, and
// with it our API key, at their server. So only files of our own or of root that no other user
// can write are read; the answer is why a file is not.
constexpr std::string_view NotOwned = "not owned by you";

std::optional<std::string_view> Distrust(const Files::FileFacts& facts) {
    if (!facts.ownedByUserOrSystem) return NotOwned;
    if (facts.writableByEveryone) return "writable by every user";
    return std::nullopt;
}

struct Found {
    std::string path;
    bool link;
    std::optional<std::string_view> distrust;
};

std::optional<Found> FindFile(std::string_view folder) {
    for (;;) {
        std::string candidate = Files::Join(folder, ".env");
        // Only a regular file counts, also behind a link: a folder of that name does not, and a
        // pipe would block. A link must be trusted itself as well as what it points at.
        const std::optional<Files::FileFacts> own = Files::FactsOf(candidate, false);
        const std::optional<Files::FileFacts> target = own ? Files::FactsOf(candidate, true) : std::nullopt;
        if (target && target->regular) {
            std::optional<std::string_view> distrust = Distrust(*own);
            if (!distrust) distrust = Distrust(*target);
            return Found{std::move(candidate), own->link, distrust};
        }
        const std::optional<std::string_view> parent = Files::ParentFolder(folder);
        if (!parent) return std::nullopt;
        folder = *parent;
    }
}

// The file's content, or why it is not read when what was opened is not a trusted regular
// file (it was replaced after it was found).
std::variant<std::string, std::string_view> ReadTrusted(const Found& found) {
    using Links = Files::ReadableFile::Links;
    Files::ReadableFile file;
    const int opened =
        file.Open(found.path, found.link ? Links::Follow : Links::Refuse, Files::ReadableFile::Wait::NoWait);
    if (opened == ELOOP) return NotOwned;
    if (opened != 0) Files::ThrowFileError("cannot open .env file", found.path, opened);
    const std::optional<Files::FileFacts> facts = file.Facts();
    if (!facts || !facts->regular) return NotOwned;
    if (const std::optional<std::string_view> distrust = Distrust(*facts)) return *distrust;
    std::string content;
    if (const int error = file.ReadToEnd(content, MaxSettingsFileBytes))
        Files::ThrowFileError("cannot read .env file", found.path, error);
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
    Platform::Environment::SetVariableIfUnset(name, value);
}

}  // namespace

void DotEnv::Load() {
    // A working folder that was removed has no ".env" to offer.
    if (const std::optional<std::string> folder = Files::WorkingFolder()) Load(*folder);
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
