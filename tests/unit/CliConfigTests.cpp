/*
 * Checks how CliConfig reads, changes and writes its profile file. Most tests write a text into a
 * TempDir of their own, load it, change the profiles in memory, save and compare the exact bytes.
 * LoadAndSave saves through a fresh CliConfig and so shows only what was parsed, while tests that
 * save the loaded object itself show which original lines survive. Others check the profile
 * collection alone, the name pattern, file modes, links and failing saves. The last test depends
 * on HOME being set.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <vector>

#include "Korvane.Cli/config/CliConfig.h"
#include "Korvane.Cli/platform/Console.h"
#include "RunKorvane.h"

using namespace Korvane::Cli::Config;
using Korvane::Tests::ReadFile;
using Korvane::Tests::TempDir;
namespace fs = std::filesystem;

namespace {

// The profiles of a file, as a new file holding them reads, and what loading wrote to standard error.
struct Loaded {
    std::string text;
    std::string warnings;
};

// Moves the parsed profiles to a new CliConfig before saving. Saving the loaded one would carry
// over comments, unknown keys and invalid sections of the original text, and the result would no
// longer show just what was understood.
Loaded LoadAndSave(const std::string& content) {
    TempDir dir;
    const std::string file = dir.Write("cli.yaml", content);
    testing::internal::CaptureStderr();
    const CliConfig config = CliConfig::Load(file);
    // Text still held by the console must reach standard error before the capture ends, or the
    // warnings would be missing from this case.
    Korvane::Cli::Platform::Console::Err().Flush();
    Loaded loaded{.text = {}, .warnings = testing::internal::GetCapturedStderr()};
    CliConfig fresh;
    fresh.Profiles = config.Profiles;
    fresh.Save(dir.Path() + "/saved.yaml");
    loaded.text = ReadFile(dir.Path() + "/saved.yaml");
    return loaded;
}

std::string Warning(const std::string& name) {
    return "Warning: skipping invalid profile name '" + name + "' in config file.\n";
}

// The mask drops the file type but keeps the set-id and sticky bits, so a comparison with 0600
// also demands that those are off. If stat fails, the test is marked failed and the zeroed struct
// gives 0.
mode_t ModeOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

}  // namespace

TEST(CliConfig, LoadsProfileFiles) {
    // The longest name that is accepted. Its case adds one more character, "b", to get the 65 that
    // are refused.
    const std::string name64(64, 'a');
    // In the first case [work] finds the profile opened by [Work]: apiKey becomes k2, endpoint
    // stays a because the second section does not set it, and the header keeps the first spelling.
    struct Case {
        const char* title;
        std::string file;
        std::string profiles;
        std::string warnings;
    } cases[] = {
        {"a name twice in any case is one profile, later values winning",
         "[Work]\nendpoint=a\napiKey=k1\n\n[work]\napiKey=k2\n", "[Work]\nendpoint=a\napiKey=k2\n\n", ""},
        {"keys without regard to case, spaces around '=', '=' in a value, an empty value ignored",
         "[p]\nendpoint = x\n  OUTPUT=json\napiKey=a=b\noutput=\n",
         "[p]\nendpoint=x\noutput=json\napiKey=a=b\n\n", ""},
        {"a section line with a comment opens nothing: its keys go to the section before",
         "[a]\nendpoint=1\n[b] # note\nendpoint=2\n", "[a]\nendpoint=2\n\n", ""},
        {"a section line with a comment and no section before", "[b] # note\nendpoint=2\n", "", ""},
        {"empty brackets and a name with a space warn; their keys are ignored",
         "[]\nendpoint=1\n[my profile]\nendpoint=2\n[ok]\noutput=t\n", "[ok]\noutput=t\n\n",
         Warning("") + Warning("my profile")},
        {"an invalid section closes the one before", "[a]\n[bad name]\nendpoint=x\n", "[a]\n\n",
         Warning("bad name")},
        {"lines before the first section, comments and unknown keys are ignored; values are not interpreted",
         "endpoint=x\n# c\n[p]\n  # apiKey=no\nfoo=bar\nno equals sign\nendpoint=\"q\" # c\n",
         "[p]\nendpoint=\"q\" # c\n\n", ""},
        {"a name inside the brackets is trimmed", "[ p ]\napiKey=k\n", "[p]\napiKey=k\n\n", ""},
        {"a byte-order mark and CR LF or CR line ends", "\xEF\xBB\xBF[p]\r\nendpoint=x\rapiKey=y\r\n",
         "[p]\nendpoint=x\napiKey=y\n\n", ""},
        {"64 characters are a name, 65 are not", "[" + name64 + "]\noutput=a\n[" + name64 + "b]\noutput=b\n",
         "[" + name64 + "]\noutput=a\n\n", Warning(name64 + "b")},
        {"a name of other characters", "[caf\xC3\xA9]\noutput=x\n[a.b]\n", "",
         Warning("caf\xC3\xA9") + Warning("a.b")},
        {"an empty file", "", "", ""},
    };
    for (const Case& c : cases) {
        const Loaded loaded = LoadAndSave(c.file);
        EXPECT_EQ(loaded.text, c.profiles) << c.title;
        EXPECT_EQ(loaded.warnings, c.warnings) << c.title;
    }
}

// Edits a loaded file in place. What the change does not touch, such as comments, unknown keys and
// sections with invalid names, has to come back as it was.
TEST(CliConfig, SaveChangesOnlyTheLinesItMust) {
    struct Case {
        const char* title;
        std::string file;
        // Applied between Load and Save. For "ENDPOINT = a" followed by "endpoint=b", setting "n"
        // rewrites the second line, the one whose value had won, and drops the first.
        std::function<void(CliConfig&)> change;
        // In the byte-order mark case the text gains an empty first line. Without it the three
        // remaining bytes would open the file, and the next load would strip them as a mark and
        // read [a] as a section.
        std::string saved;
    } cases[] = {
        {"a cleared key goes from every section of its profile, an unknown key stays",
         "[Work]\napiKey=k1\nx=1\n\n[work]\napiKey=k2\n",
         [](CliConfig& config) { config.GetOrAdd("work").ApiKey.reset(); }, "[Work]\nx=1\n\n[work]\n"},
        {"a changed value takes the place of the line that counted", "[p]\nENDPOINT = a\nendpoint=b\n# c\n",
         [](CliConfig& config) { config.GetOrAdd("p").Endpoint = "n"; }, "[p]\nendpoint=n\n# c\n"},
        {"a new key follows the profile's last line, before its trailing comment",
         "[p]\nendpoint=a\n# about q\n[q]\n", [](CliConfig& config) { config.GetOrAdd("p").Output = "json"; },
         "[p]\nendpoint=a\noutput=json\n# about q\n[q]\n"},
        {"a removed section goes with its empty lines; what stands before the next section stays",
         "[a]\n# mine\napiKey=k\n\n\n# about bad\n[bad.name]\napiKey=s\n",
         [](CliConfig& config) { config.Profiles.Erase("a"); }, "# about bad\n[bad.name]\napiKey=s\n"},
        {"a first line that begins with the bytes of a byte-order mark is not read as one",
         "\xEF\xBB\xBF\xEF\xBB\xBF[a]\n", [](CliConfig& config) { config.GetOrAdd("b").Output = "t"; },
         "\n\xEF\xBB\xBF[a]\n\n[b]\noutput=t\n\n"},
        {"a new profile after a file without a last empty line", "# only\n[a]",
         [](CliConfig& config) { config.GetOrAdd("b").Output = "t"; }, "# only\n[a]\n\n[b]\noutput=t\n\n"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string file = dir.Write("cli.yaml", c.file);
        // One case holds [bad.name], which cannot become a profile; its lines must still be found
        // in the saved text.
        CliConfig config = CliConfig::Load(file, CliConfig::InvalidNames::Ignore);
        c.change(config);
        // Goes back to the path it was loaded from, so the expected text is the old file with the
        // smallest edit.
        config.Save(file);
        EXPECT_EQ(ReadFile(file), c.saved) << c.title;
    }
}

TEST(CliConfig, LoadAndSaveGiveBackTheSameText) {
    // Staging has an apiKey that is present but empty, and "empty" has no keys at all. The two
    // must stay distinct: the first is written as "apiKey=", the second as a bare header.
    const std::string text =
        "[default]\nendpoint=https://"
        "api.example.test\noutput=json\napiKey=key-1\n\n[Staging]\napiKey=\n\n[empty]\n\n";
    TempDir dir;
    const std::string file = dir.Write("cli.yaml", text);
    CliConfig config = CliConfig::Load(file);
    // An empty text that is present is written; Load would ignore it, so set it here.
    config.GetOrAdd("staging").ApiKey = "";
    config.Save(file);
    EXPECT_EQ(ReadFile(file), text);
}

// Neither path may throw: both are treated as a config without profiles.
TEST(CliConfig, MissingOrUnreadableFileGivesNoProfiles) {
    TempDir dir;
    EXPECT_TRUE(CliConfig::Load(dir.Path() + "/absent.yaml").Profiles.empty());
    // A folder exists at the path but cannot be read as a file, which is a different failure from
    // a missing one.
    fs::create_directory(dir.Path() + "/folder.yaml");
    EXPECT_TRUE(CliConfig::Load(dir.Path() + "/folder.yaml").Profiles.empty());
}

TEST(CliConfig, ProfilesKeepOrderAndFirstCaseAndFindWithoutCase) {
    CliConfig config;
    // This reference is used after two more additions, so growing the collection must not move its
    // entries. Comparing addresses shows that "WORK" finds this entry instead of adding another.
    CliProfile& work = config.GetOrAdd("Work");
    config.GetOrAdd("b");
    config.GetOrAdd("a");
    EXPECT_EQ(&config.GetOrAdd("WORK"), &work);
    work.Endpoint = "e";  // still valid after later additions
    // Stops the test on null, because the next line dereferences the result of the same lookup.
    ASSERT_NE(config.Profiles.Find("wOrK"), nullptr);
    EXPECT_EQ(config.Profiles.Find("work")->Endpoint, "e");
    EXPECT_EQ(config.Profiles.Find("c"), nullptr);

    std::vector<std::string> names;
    for (const auto& [name, profile] : config.Profiles) names.push_back(name);
    // The order is that of insertion, not of the alphabet, and the later lookup as "WORK" has not
    // changed the stored spelling.
    EXPECT_EQ(names, (std::vector<std::string>{"Work", "b", "a"}));

    // Erase ignores case too, as the entry was added as "b". Its result tells whether an entry was
    // there, so the second call gives false.
    EXPECT_TRUE(config.Profiles.Erase("B"));
    EXPECT_FALSE(config.Profiles.Erase("B"));
    EXPECT_EQ(config.Profiles.Find("b"), nullptr);
    EXPECT_EQ(config.Profiles.size(), 2u);
    EXPECT_EQ(config.Profiles.begin()->first, "Work");
    // Added again after removal: a new entry at the end.
    config.GetOrAdd("B");
    // The new spelling "B" is kept: nothing of the erased "b" is remembered.
    EXPECT_EQ(std::prev(config.Profiles.end())->first, "B");

    // A copy finds its own profiles, not those of the original.
    CliConfig copy = config;
    // If the copy shared its lookup data with the original, this write would show up there as
    // well.
    copy.GetOrAdd("work").Endpoint = "copied";
    copy.Profiles.Erase("a");
    EXPECT_EQ(config.Profiles.Find("WORK")->Endpoint, "e");
    EXPECT_NE(config.Profiles.Find("a"), nullptr);
    EXPECT_EQ(copy.Profiles.Find("Work")->Endpoint, "copied");
    // The original holds Work, a and B; the copy has lost only a.
    EXPECT_EQ(copy.Profiles.size(), 2u);
}

TEST(CliConfig, SaveWritesAnOwnerOnlyFileInAnOwnerOnlyFolder) {
    TempDir dir;
    // The test creates neither "home" nor ".korvane", so Save has to make both levels.
    const std::string folder = dir.Path() + "/home/.korvane";
    const std::string file = folder + "/cli.yaml";
    CliConfig config;
    config.GetOrAdd("default").ApiKey = "secret";
    config.Save(file);
    EXPECT_EQ(ReadFile(file), "[default]\napiKey=secret\n\n");
    EXPECT_EQ(ModeOf(folder), 0700u);
    EXPECT_EQ(ModeOf(file), 0600u);

    // Rewriting a file that others could read leaves it owner-only, and no temporary file behind.
    chmod(file.c_str(), 0644);
    config.Save(file);
    EXPECT_EQ(ModeOf(file), 0600u);
    // The one entry is cli.yaml itself; a leftover temporary file would make it 2.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

TEST(CliConfig, SaveRefusesAnInvalidNameAndLeavesTheFile) {
    TempDir dir;
    const std::string file = dir.Write("cli.yaml", "[old]\n\n");
    CliConfig config;
    // The valid profile comes first, so a Save that wrote while it was still checking names would
    // already have damaged the old file.
    config.GetOrAdd("good").Output = "json";
    config.GetOrAdd("bad name");
    try {
        config.Save(file);
        // FAIL records a failure and returns; it throws no logic_error that the handler below
        // could take for the expected one.
        FAIL() << "saved an invalid name";
    } catch (const std::logic_error& error) {
        EXPECT_STREQ(error.what(), "Invalid profile name: 'bad name'");
    }
    EXPECT_EQ(ReadFile(file), "[old]\n\n");
}

// Renaming a new file over the link's own path would turn the link into a plain file and leave the
// linked file with its old text.
TEST(CliConfig, SaveThroughALinkReplacesTheLinkedFile) {
    TempDir dir;
    const std::string real = dir.Write("dotfiles/cli.yaml", "[old]\n\n");
    const std::string link = dir.Path() + "/cli.yaml";
    fs::create_symlink(real, link);
    CliConfig config;
    // This config was never loaded from the file, so [old] is not preserved and [new] is all that
    // remains.
    config.GetOrAdd("new");
    config.Save(link);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadFile(real), "[new]\n\n");
}

TEST(CliConfig, SaveReportsAFolderThatCannotBeMade) {
    TempDir dir;
    // A plain file takes the place of a parent folder, so creating ".korvane" below it must fail,
    // and the error has to reach the caller.
    dir.Write("blocked", "a file where the folder should be");
    CliConfig config;
    config.GetOrAdd("p");
    EXPECT_THROW(config.Save(dir.Path() + "/blocked/.korvane/cli.yaml"), fs::filesystem_error);
}

TEST(CliConfig, ProfileNamePattern) {
    for (const std::string& name :
         std::vector<std::string>{"a", "default", "Work_2-x", std::string(64, 'Z')}) {
        EXPECT_TRUE(CliConfig::ProfileNameRegex.IsMatch(name)) << name;
    }
    // The name ending in a line feed matters because "$" in many regex dialects also matches just
    // before a final line feed. The empty and the 65-character name stand just outside the
    // permitted length of 1 to 64.
    for (const std::string& name :
         std::vector<std::string>{"", " a", "a b", "a.b", "a\n", "caf\xC3\xA9", std::string(65, 'a')}) {
        EXPECT_FALSE(CliConfig::ProfileNameRegex.IsMatch(name)) << name;
    }
}

TEST(CliConfig, FileIsInTheKorvaneFolderOfHome) {
    const char* home = std::getenv("HOME");
    // Building a std::string from a null pointer is undefined, so the test must stop here when
    // HOME is not set.
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(CliConfig::ConfigDir(), std::string(home) + "/.korvane");
    EXPECT_EQ(CliConfig::ConfigFile(), std::string(home) + "/.korvane/cli.yaml");
}
