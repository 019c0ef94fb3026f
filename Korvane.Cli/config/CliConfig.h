#pragma once

#include <chrono>
#include <list>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Korvane.Cli/platform/Files.h"

namespace Korvane::Cli::Config {

// One named set of connection settings; each member is absent until set.
struct CliProfile {
    std::optional<std::string> ApiKey;
    std::optional<std::string> Endpoint;
    // The name of a default output type, kept as typed.
    std::optional<std::string> Output;
};

// Profiles by name: names compare without regard to case, entries keep their insertion order,
// and a name keeps the letter case it was first added with. References to profiles stay valid
// while others are added or erased.
class ProfileMap {
  public:
    using Entry = std::pair<std::string, CliProfile>;

    ProfileMap() = default;
    ProfileMap(const ProfileMap& other);
    ProfileMap& operator=(const ProfileMap& other);
    // Moving keeps the list's nodes, so the index stays valid.
    ProfileMap(ProfileMap&&) = default;
    ProfileMap& operator=(ProfileMap&&) = default;

    CliProfile* Find(std::string_view name);
    const CliProfile* Find(std::string_view name) const;
    // The profile of that name; a new empty one, added at the end, when there is none.
    CliProfile& GetOrAdd(std::string_view name);
    // False when there is no profile of that name.
    bool Erase(std::string_view name);

    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }

  private:
    std::list<Entry> entries_;
    // Entries by upper-cased name, so that loading a long file takes no quadratic time.
    std::unordered_map<std::string, std::list<Entry>::iterator> index_;
};

// The profile-name rule ^[a-zA-Z0-9_-]{1,64}$, checked by hand: building a std::regex costs
// more than the rest of a short command's start-up.
struct ProfileNamePattern {
    bool IsMatch(std::string_view name) const;
};

// The profile file, "cli.yaml" in the folder ".korvane" of the home folder: an INI-like text
// with one section per profile.
class CliConfig {
  public:
    ProfileMap Profiles;

    // Whether loading reports, on standard error, a section whose name breaks the rule.
    enum class InvalidNames { Warn, Ignore };
    // A missing or unreadable file, or one that is not a regular file (a pipe, a device), gives
    // no profiles; an invalid section name gives a warning (unless ignored) and its lines are
    // ignored. Throws std::filesystem::filesystem_error for a file larger than
    // MaxSettingsFileBytes.
    static CliConfig Load(InvalidNames invalidNames = InvalidNames::Warn);
    static CliConfig Load(const std::string& file, InvalidNames invalidNames = InvalidNames::Warn);

    // Does not check the name: callers that save check it first.
    CliProfile& GetOrAdd(std::string_view name) { return Profiles.GetOrAdd(name); }

    // Writes the profiles, readable by their owner only. Every line of the loaded file that
    // no change touches stays as it was, where it was: comments, unknown keys, sections whose
    // names were skipped. A changed value is written where its key stood, a new one after the
    // last line of its profile, a new profile at the end; a removed profile's section goes.
    // Throws std::logic_error ("Invalid profile name: '...'") before writing anything when a
    // name is invalid, std::runtime_error when the file is not a regular file, and
    // std::filesystem::filesystem_error when it was not read (its lines would be lost) or the
    // folder or the file cannot be written.
    void Save() const;
    void Save(const std::string& file) const;

    // The home folder joined with ".korvane", fixed at first use.
    static std::string ConfigDir();
    // ConfigDir joined with "cli.yaml".
    static std::string ConfigFile();

    // 1 to 64 ASCII letters, digits, hyphens or underscores.
    static constexpr ProfileNamePattern ProfileNameRegex{};

  private:
    // A line of the loaded file, and what the loader made of it.
    struct Line {
        static constexpr std::size_t NoSection = static_cast<std::size_t>(-1);
        std::string text;
        // The index of the section line that opened the profile section holding this line.
        std::size_t section = NoSection;
        // For a section line, the profile's name as written there.
        std::string name;
        // The index into the profile keys of a key line of a profile section, or -1.
        int key = -1;
        // Neither empty nor a comment.
        bool content = false;
    };

    void ReadLines(std::string_view content, InvalidNames invalidNames);
    std::string ToText() const;

    std::vector<Line> lines_;
    // The profiles as loaded, to tell what a save changes.
    ProfileMap loaded_;
    // Why the file could not be read (an error number), or 0.
    int readError_ = 0;
};

// An exclusive lock on a lock file beside the profile file (".cli.yaml.lock" for "cli.yaml"),
// held by a command from loading the file to saving it, so that two commands changing
// different profiles at the same time do not lose either change.
class ProfileFileLock {
  public:
    static constexpr std::chrono::milliseconds DefaultWait{10'000};

    // Waits at most `wait` for another holder to let go. Throws std::runtime_error when the
    // wait runs out, std::filesystem::filesystem_error when the lock file cannot be opened.
    explicit ProfileFileLock(const std::string& file, std::chrono::milliseconds wait = DefaultWait);
    ProfileFileLock(const ProfileFileLock&) = delete;
    ProfileFileLock& operator=(const ProfileFileLock&) = delete;

  private:
    Platform::Files::FileLock lock_;
};

}  // namespace Korvane::Cli::Config
