#include "Korvane.Cli/config/CliConfig.h"

#include <algorithm>
#include <stdexcept>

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

void ApplyLine(std::string_view line, CliConfig& config, CliProfile*& section,
               CliConfig::InvalidNames invalidNames) {
    line = Trim(line);
    if (line.empty() || line.front() == '#') return;
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
        const std::string_view name = Trim(line.substr(1, line.size() - 2));
        if (CliConfig::ProfileNameRegex.IsMatch(name)) {
            section = &config.GetOrAdd(name);
        } else {
            if (invalidNames == CliConfig::InvalidNames::Warn)
                Platform::Console::Err()
                    << "Warning: skipping invalid profile name '" << Platform::Console::ErrorText(name)
                    << "' in config file." << NewLine;
            section = nullptr;
        }
        return;
    }
    const std::size_t equals = line.find('=');
    if (!section || equals == std::string_view::npos) return;
    const std::string_view value = Trim(line.substr(equals + 1));
    // An empty value never clears one read before.
    if (value.empty()) return;
    const std::string_view key = Trim(line.substr(0, equals));
    for (const auto& [name, member] : ProfileKeys) {
        if (EqualsIgnoreAsciiCase(key, name)) section->*member = std::string(value);
    }
}

std::string ToText(const ProfileMap& profiles) {
    std::string text;
    for (const auto& [name, profile] : profiles) {
        if (!CliConfig::ProfileNameRegex.IsMatch(name)) {
            throw std::logic_error("Invalid profile name: '" + name + "'");
        }
        text.append("[").append(name).append("]").append(NewLine);
        for (const auto& [key, member] : ProfileKeys) {
            if (const auto& value = profile.*member)
                text.append(key).append("=").append(*value).append(NewLine);
        }
        text.append(NewLine);
    }
    return text;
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
    Files::CreatePrivateFolder(FolderOf(target));
    Platform::SafeFileWriter::Write(target, text, {}, Platform::SafeFileWriter::Access::OwnerOnly);
}

}  // namespace

ProfileMap::ProfileMap(const ProfileMap& other) {
    for (const auto& [name, profile] : other.entries_) GetOrAdd(name) = profile;
}

ProfileMap& ProfileMap::operator=(const ProfileMap& other) {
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
    const auto [it, added] = index_.try_emplace(Platform::Unicode::ToUpperInvariant(name));
    if (added) it->second = entries_.insert(entries_.end(), Entry(std::string(name), CliProfile{}));
    return it->second->second;
}

bool ProfileMap::Erase(std::string_view name) {
    const auto it = index_.find(Platform::Unicode::ToUpperInvariant(name));
    if (it == index_.end()) return false;
    entries_.erase(it->second);
    index_.erase(it);
    return true;
}

CliConfig CliConfig::Load(InvalidNames invalidNames) {
    return Load(ConfigFile(), invalidNames);
}

CliConfig CliConfig::Load(const std::string& file, InvalidNames invalidNames) {
    CliConfig config;
    // A file that is missing or cannot be read holds no profiles.
    Files::ReadableFile input;
    std::string content;
    if (input.Open(file) != 0 || input.ReadToEnd(content) != 0) return config;
    CliProfile* section = nullptr;
    for (const std::string& line : SplitTextLines(content)) ApplyLine(line, config, section, invalidNames);
    return config;
}

void CliConfig::Save() const {
    Save(ConfigFile());
}

void CliConfig::Save(const std::string& file) const {
    ReplaceOwnerOnly(file, ToText(Profiles));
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

bool ProfileNamePattern::IsMatch(std::string_view name) const {
    return !name.empty() && name.size() <= 64 && std::ranges::all_of(name, [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
               c == '-';
    });
}

}  // namespace Korvane::Cli::Config
