#include "Korvane.Cli/config/CliConfig.h"

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <unordered_map>

#include "Korvane.Cli/config/TextFile.h"
#include "Korvane.Cli/platform/Console.h"
#include "Korvane.Cli/platform/Files.h"
#include "Korvane.Cli/platform/SafeFileWriter.h"
#include "Korvane.Cli/platform/Unicode.h"

namespace Korvane::Cli::Config {

namespace {

namespace fs = std::filesystem;
namespace Files = Platform::Files;
using Platform::NewLine;
using Platform::Unicode::Trim;

// The keys of a section, in the order they are written.
constexpr std::pair<std::string_view, std::optional<std::string> CliProfile::*> ProfileKeys[] = {
    {"endpoint", &CliProfile::Endpoint},
    {"output", &CliProfile::Output},
    {"apiKey", &CliProfile::ApiKey},
};

char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsIgnoreAsciiCase(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) { return AsciiLower(x) == AsciiLower(y); });
}

// The parent folder of a file's path, as text.
std::string FolderOf(const std::string& file) {
    return Files::ToUtf8(Files::FromUtf8(file).parent_path());
}

// A profile file holds API keys: it is owner-only from its first byte (the folder holding it
// is private to the user when we make it), and a crash or a full disk never leaves it
// half-written.
void ReplaceOwnerOnly(const std::string& file, std::string_view text) {
    // A linked profile file (kept with other dot-files) stays linked: the file it names is replaced.
    const fs::path path = Files::FromUtf8(file);
    const std::string target = fs::is_symlink(path) ? Files::ToUtf8(fs::weakly_canonical(path)) : file;
    // A pipe or a device there would block the write or swallow it.
    if (const std::optional<Files::FileFacts> facts = Files::FactsOf(target, true); facts && !facts->regular)
        throw std::runtime_error("Cannot save profiles: " + target + " is not a regular file.");
    Files::CreatePrivateFolder(FolderOf(target));
    Platform::SafeFileWriter::Write(target, text, {}, Platform::SafeFileWriter::Access::OwnerOnly);
}

}  // namespace

// Rebuilt entry by entry, because copied index iterators would still point into the other map's
// list.
ProfileMap::ProfileMap(const ProfileMap& other) {
    for (const auto& [name, profile] : other.entries_) GetOrAdd(name) = profile;
}

ProfileMap& ProfileMap::operator=(const ProfileMap& other) {
    // The copy is completed before it is moved in, so a failure while copying leaves this map
    // unchanged.
    if (this != &other) *this = ProfileMap(other);
    return *this;
}

CliProfile* ProfileMap::Find(std::string_view name) {
    const auto it = index_.find(Platform::Unicode::ToUpperInvariant(name));
    return it == index_.end() ? nullptr : &it->second->second;
}

const CliProfile* ProfileMap::Find(std::string_view name) const {
    return const_cast<ProfileMap*>(this)->Find(name);
}

CliProfile& ProfileMap::GetOrAdd(std::string_view name) {
    // One lookup serves both cases: a new key gets an empty iterator first, which the next line
    // points at the appended entry.
    const auto [it, added] = index_.try_emplace(Platform::Unicode::ToUpperInvariant(name));
    if (added) it->second = entries_.insert(entries_.end(), Entry(std::string(name), CliProfile{}));
    return it->second->second;
}

bool ProfileMap::Erase(std::string_view name) {
    const auto it = index_.find(Platform::Unicode::ToUpperInvariant(name));
    if (it == index_.end()) return false;
    // The list entry goes first, since its iterator is stored in the index entry erased next.
    entries_.erase(it->second);
    index_.erase(it);
    return true;
}

CliConfig CliConfig::Load(InvalidNames invalidNames) {
    return Load(ConfigFile(), invalidNames);
}

CliConfig CliConfig::Load(const std::string& file, InvalidNames invalidNames) {
    CliConfig config;
    // A pipe or a device is not waited for, and not read: it could block or never end.
    Files::ReadableFile input;
    const int opened =
        input.Open(file, Files::ReadableFile::Links::Follow, Files::ReadableFile::Wait::NoWait);
    // A file that is missing, cannot be read or is no regular file holds no profiles.
    if (opened == ENOENT) return config;
    if (opened != 0) {
        config.readError_ = opened;
        return config;
    }
    const std::optional<Files::FileFacts> facts = input.Facts();
    if (!facts || !facts->regular) return config;
    std::string content;
    if (const int error = input.ReadToEnd(content, MaxSettingsFileBytes); error == EFBIG) {
        const std::string what =
            "cannot read a profile file of more than " + std::to_string(MaxSettingsFileBytes >> 20) + " MiB";
        Files::ThrowFileError(what.c_str(), file, EFBIG);
    } else if (error != 0) {
        config.readError_ = error;
        return config;
    }
    config.ReadLines(content, invalidNames);
    return config;
}

void CliConfig::ReadLines(std::string_view content, InvalidNames invalidNames) {
    std::size_t section = Line::NoSection;
    CliProfile* profile = nullptr;
    for (std::string& text : SplitTextLines(content)) {
        Line& line = lines_.emplace_back();
        line.text = std::move(text);
        const std::string_view trimmed = Trim(line.text);
        line.content = !trimmed.empty() && trimmed.front() != '#';
        const bool sectionLine =
            line.content && trimmed.size() >= 2 && trimmed.front() == '[' && trimmed.back() == ']';
        if (sectionLine) {
            const std::string_view name = Trim(trimmed.substr(1, trimmed.size() - 2));
            if (ProfileNameRegex.IsMatch(name)) {
                // A name met again (in any letter case) opens the same profile: later values win.
                section = lines_.size() - 1;
                profile = &GetOrAdd(name);
                line.name = name;
            } else {
                if (invalidNames == InvalidNames::Warn)
                    Platform::Console::Err()
                        << "Warning: skipping invalid profile name '" << Platform::Console::ErrorText(name)
                        << "' in config file." << NewLine;
                // The lines up to the next valid section belong to no profile.
                section = Line::NoSection;
                profile = nullptr;
            }
        }
        line.section = section;
        const std::size_t equals = trimmed.find('=');
        if (sectionLine || !line.content || !profile || equals == std::string_view::npos) continue;
        const std::string_view key = Trim(trimmed.substr(0, equals));
        const std::string_view value = Trim(trimmed.substr(equals + 1));
        for (std::size_t k = 0; k < std::size(ProfileKeys); ++k) {
            if (!EqualsIgnoreAsciiCase(key, ProfileKeys[k].first)) continue;
            line.key = static_cast<int>(k);
            // An empty value never clears one read before.
            if (!value.empty()) profile->*ProfileKeys[k].second = std::string(value);
        }
    }
    loaded_ = Profiles;
}

std::string CliConfig::ToText() const {
    for (const auto& [name, profile] : Profiles)
        if (!ProfileNameRegex.IsMatch(name)) throw std::logic_error("Invalid profile name: '" + name + "'");

    // By section line: the profile now and as loaded (none now when it was removed), and the
    // section's last line of content.
    struct Section {
        const CliProfile* now = nullptr;
        const CliProfile* loaded = nullptr;
        std::size_t lastContent = 0;
    };
    std::unordered_map<std::size_t, Section> sections;
    // By profile still there: the line of each key whose value counted, and the last line of
    // content of all its sections, after which the keys it did not have are written.
    struct Places {
        std::size_t keyLine[std::size(ProfileKeys)] = {Line::NoSection, Line::NoSection, Line::NoSection};
        std::size_t lastContent = Line::NoSection;
    };
    std::unordered_map<const CliProfile*, Places> places;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const Line& line = lines_[i];
        if (line.section == Line::NoSection || !line.content) continue;
        if (line.section == i) sections[i] = {Profiles.Find(line.name), loaded_.Find(line.name), i};
        Section& section = sections[line.section];
        section.lastContent = i;
        if (!section.now) continue;
        Places& place = places[section.now];
        place.lastContent = i;
        if (line.key >= 0) place.keyLine[line.key] = i;
    }

    std::string text;
    bool lastBlank = true;
    const auto emit = [&](std::string_view line) {
        text.append(line).append(NewLine);
        lastBlank = Trim(line).empty();
    };
    const auto emitKey = [&](std::size_t key, const std::string& value) {
        emit(std::string(ProfileKeys[key].first) + "=" + value);
    };
    const auto changed = [](const Section& section, std::size_t key) {
        const auto member = ProfileKeys[key].second;
        return section.now->*member != section.loaded->*member;
    };
    // After a removed section's last line, the empty lines that parted it from what follows.
    bool droppingBlanks = false;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const Line& line = lines_[i];
        if (line.section == Line::NoSection) {
            emit(line.text);
            continue;
        }
        const Section& section = sections[line.section];
        if (!section.now) {
            droppingBlanks = i <= section.lastContent || (droppingBlanks && Trim(line.text).empty());
            if (!droppingBlanks) emit(line.text);
            continue;
        }
        const Places& place = places[section.now];
        const auto key = static_cast<std::size_t>(line.key);
        if (line.key < 0 || !changed(section, key)) {
            emit(line.text);
        } else if (const auto& value = section.now->*ProfileKeys[key].second;
                   value && place.keyLine[key] == i) {
            // A changed value takes the place of the line whose value counted; the key's other lines go.
            emitKey(key, *value);
        }
        if (i != place.lastContent) continue;
        for (std::size_t added = 0; added < std::size(ProfileKeys); ++added) {
            const auto& value = section.now->*ProfileKeys[added].second;
            if (place.keyLine[added] == Line::NoSection && value && changed(section, added))
                emitKey(added, *value);
        }
    }

    for (const auto& [name, profile] : Profiles) {
        if (loaded_.Find(name)) continue;
        if (!lastBlank) emit("");
        emit("[" + name + "]");
        for (std::size_t key = 0; key < std::size(ProfileKeys); ++key) {
            if (const auto& value = profile.*ProfileKeys[key].second) emitKey(key, *value);
        }
        emit("");
    }
    // A first line kept as it was could begin with the bytes of a byte-order mark (one came
    // before it): an empty line first keeps the next load from reading them as one.
    if (StartsWithByteOrderMark(text)) text = std::string(NewLine) + text;
    return text;
}

void CliConfig::Save() const {
    Save(ConfigFile());
}

void CliConfig::Save(const std::string& file) const {
    // Its lines would be lost.
    if (readError_ != 0)
        Files::ThrowFileError("cannot save over a profile file that could not be read", file, readError_);
    ReplaceOwnerOnly(file, ToText());
}

std::string CliConfig::ConfigDir() {
    static const std::string folder = Files::Join(Files::HomeFolder(), ".korvane");
    return folder;
}

std::string CliConfig::ConfigFile() {
    return Files::Join(ConfigDir(), "cli.yaml");
}

ProfileFileLock::ProfileFileLock(const std::string& file, std::chrono::milliseconds wait) {
    const std::string folder = FolderOf(file);
    Files::CreatePrivateFolder(folder);
    std::string lockName = Files::ToUtf8(Files::FromUtf8(file).filename());
    lockName.insert(0, 1, '.').append(".lock");
    const std::string lockPath = Files::ToUtf8(Files::FromUtf8(folder) / Files::FromUtf8(lockName));
    if (!lock_.Acquire(lockPath, wait))
        throw std::runtime_error("Another korvane command kept the profile file locked (" + lockPath +
                                 "); try again.");
}

// The permitted characters exclude brackets, spaces and line breaks, so a valid name reads back
// unchanged from its "[name]" line.
bool ProfileNamePattern::IsMatch(std::string_view name) const {
    return !name.empty() && name.size() <= 64 && std::ranges::all_of(name, [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
               c == '-';
    });
}

}  // namespace Korvane::Cli::Config
