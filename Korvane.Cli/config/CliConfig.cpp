/*
 * Reads, edits and rewrites the file of named connection profiles, and guards it against
 * simultaneous changes. Loading feeds each line to ApplyLine, which fills a ProfileMap while
 * carrying the current section from line to line; saving turns the whole map back into text and
 * replaces the file. Neither takes the lock, so a command that changes profiles must construct a
 * ProfileFileLock first and keep it alive through load, change and save.
 */
#include "Korvane.Cli/config/CliConfig.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <thread>

#include "Korvane.Cli/config/TextFile.h"
#include "Korvane.Cli/platform/Console.h"
#include "Korvane.Cli/platform/SafeFileWriter.h"
#include "Korvane.Cli/platform/Unicode.h"

namespace Korvane::Cli::Config {

namespace {

namespace fs = std::filesystem;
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

// An empty HOME counts as unset, and the user database is asked instead. The result views storage
// owned by the C library, which later calls may overwrite, so it must be copied at once, as Join
// does.
std::string_view HomeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir) return entry->pw_dir;
    return {};
}

// `name` inside `folder` (none: the working folder). Plain text work: path objects cost a good
// part of the start-up of a command that reads the profile file.
std::string Join(std::string_view folder, std::string_view name) {
    std::string path(folder);
    if (!path.empty() && !path.ends_with('/')) path += '/';
    return path.append(name);
}

// `section` carries state between calls: it is null before the first header and after an invalid
// one, and setting lines are then ignored.
void ApplyLine(std::string_view line, CliConfig& config, CliProfile*& section,
               CliConfig::InvalidNames invalidNames) {
    line = Trim(line);
    if (line.empty() || line.front() == '#') return;
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
        const std::string_view name = Trim(line.substr(1, line.size() - 2));
        if (CliConfig::ProfileNameRegex.IsMatch(name)) {
            // A header that repeats a name, even in other letter case, continues the same profile.
            // The pointer survives later additions because the map keeps its profiles in list
            // nodes.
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
    // Only the first equals sign separates, so "apiKey=ab==" gives the value "ab==".
    const std::size_t equals = line.find('=');
    if (!section || equals == std::string_view::npos) return;
    const std::string_view value = Trim(line.substr(equals + 1));
    // An empty value never clears one read before.
    if (value.empty()) return;
    const std::string_view key = Trim(line.substr(0, equals));
    for (const auto& [name, member] : ProfileKeys) {
        // A later line for the same key replaces the earlier value; an unknown key matches nothing
        // and is ignored.
        if (EqualsIgnoreAsciiCase(key, name)) section->*member = std::string(value);
    }
}

// Writes only what the map holds, so comments and unknown keys of a loaded file do not survive a
// save. Unset members get no line.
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

// The folder holds API keys: when we make it, only its owner may enter it.
void CreateOwnerOnlyFolder(const fs::path& folder) {
    if (folder.empty() || fs::is_directory(folder)) return;
    // Missing folders further up get the default permissions; only the last one is made
    // owner-only. A folder that already exists keeps its permissions.
    if (folder.has_parent_path()) fs::create_directories(folder.parent_path());
    // Another process may create the folder between the check and this call, so EEXIST is no
    // failure.
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) ThrowFileError("cannot create folder", folder);
}

// A profile file holds API keys: it is owner-only from its first byte, and a crash or a full
// disk never leaves it half-written.
void ReplaceOwnerOnly(const fs::path& file, std::string_view text) {
    // A linked profile file (kept with other dot-files) stays linked: the file it names is replaced.
    const fs::path target = fs::is_symlink(file) ? fs::weakly_canonical(file) : file;
    CreateOwnerOnlyFolder(target.parent_path());
    Platform::SafeFileWriter::Write(target, text, {}, 0600);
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
    // A file that is missing or cannot be read holds no profiles.
    const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return config;
    std::string content;
    const int error = ReadToEnd(fd, content);
    close(fd);
    // Content read before the error is dropped, so a partly read file never passes for a complete
    // one.
    if (error != 0) return config;
    CliProfile* section = nullptr;
    for (const std::string& line : SplitTextLines(content)) ApplyLine(line, config, section, invalidNames);
    return config;
}

void CliConfig::Save() const {
    Save(ConfigFile());
}

void CliConfig::Save(const fs::path& file) const {
    // The text is complete before the file is touched, so an invalid name throws before any folder
    // is created.
    ReplaceOwnerOnly(file, ToText(Profiles));
}

std::string CliConfig::ConfigDir() {
    // Computed once per process; a later change of HOME has no effect.
    static const std::string folder = Join(HomeFolder(), ".korvane");
    return folder;
}

std::string CliConfig::ConfigFile() {
    return Join(ConfigDir(), "cli.yaml");
}

ProfileFileLock::ProfileFileLock(const fs::path& file, std::chrono::milliseconds wait) {
    CreateOwnerOnlyFolder(file.parent_path());
    std::string lockName = file.filename().string();
    lockName.insert(0, 1, '.').append(".lock");
    const fs::path lockPath = file.parent_path() / lockName;
    // O_NOFOLLOW makes the open fail if the lock's name is a symbolic link, and O_CLOEXEC keeps a
    // program started by exec from holding the lock on.
    fd_ = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ < 0) ThrowFileError("cannot open the profile file's lock", lockPath);
    // Polled rather than a blocking flock, so that the wait has a bound.
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        if (flock(fd_, LOCK_EX | LOCK_NB) == 0) return;
        // Saved at once, because the later calls, close among them, may change errno.
        const int error = errno;
        if (error == EINTR) continue;
        // A busy lock is tried again about every 10 ms until the deadline. With a wait of zero the
        // lock is still tried once.
        if (error == EWOULDBLOCK && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        // The destructor does not run when a constructor throws, so the descriptor is closed here.
        close(fd_);
        if (error != EWOULDBLOCK) ThrowFileError("cannot lock the profile file", lockPath, error);
        throw std::runtime_error("Another korvane command kept the profile file locked (" +
                                 lockPath.string() + "); try again.");
    }
}

ProfileFileLock::~ProfileFileLock() {
    // The lock file itself stays on disk for the next command. The system also closes the
    // descriptor when a process dies, so a crash leaves no lock behind.
    close(fd_);  // releases the lock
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
