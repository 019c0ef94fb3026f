#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Korvane.Cli/config/DotEnv.h"
#include "Korvane.Cli/platform/Console.h"
#include "RunKorvane.h"

using Korvane::Cli::Config::DotEnv;
using Korvane::Tests::TempDir;
namespace fs = std::filesystem;

namespace {

using Variables = std::vector<std::pair<std::string, std::optional<std::string>>>;

std::optional<std::string> Variable(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    return value ? std::optional<std::string>(value) : std::nullopt;
}

// A folder tree of files, a working folder inside it, and the variables it names unset before
// and after, so that cases do not see each other's values.
class DotEnvFixture {
  public:
    DotEnvFixture(const std::vector<std::pair<std::string, std::string>>& files, const std::string& working,
                  const Variables& variables)
        : variables_(variables) {
        for (const auto& [path, content] : files) dir_.Write(path, content);
        fs::create_directories(Working(working));
        Unset();
    }
    ~DotEnvFixture() { Unset(); }

    fs::path Working(const std::string& relative) const { return fs::path(dir_.Path()) / relative; }
    const TempDir& Dir() const { return dir_; }

  private:
    void Unset() const {
        for (const auto& variable : variables_) unsetenv(variable.first.c_str());
    }
    TempDir dir_;
    Variables variables_;
};

// Loads from the working folder and answers what it wrote to standard error.
std::string LoadCapturingWarnings(const fs::path& working) {
    testing::internal::CaptureStderr();
    DotEnv::Load(working);
    Korvane::Cli::Platform::Console::Err().Flush();
    return testing::internal::GetCapturedStderr();
}

}  // namespace

TEST(DotEnv, LoadsTheNearestFile) {
    struct Case {
        const char* title;
        std::vector<std::pair<std::string, std::string>> files;
        std::string working;
        Variables expected;
    } cases[] = {
        {"a file in a parent folder", {{"a/.env", "KTD_A=parent\n"}}, "a/b/c", {{"KTD_A", "parent"}}},
        {"the working folder's file and nothing of the parent's",
         {{"a/.env", "KTD_A=parent\nKTD_B=parent\n"}, {"a/b/.env", "KTD_A=child\n"}},
         "a/b",
         {{"KTD_A", "child"}, {"KTD_B", std::nullopt}}},
        {"a folder named .env does not count",
         {{"a/.env", "KTD_A=up\n"}, {"a/b/.env/x", ""}},
         "a/b",
         {{"KTD_A", "up"}}},
        {"one pair of matching quotes is removed, after trimming",
         {{".env", "KTD_A=\"a b\"\nKTD_B='x'\nKTD_C=\"x'\nKTD_D=\"\nKTD_E=\"\"\nKTD_F =  \"'q'\"  \n"}},
         "",
         {{"KTD_A", "a b"},
          {"KTD_B", "x"},
          {"KTD_C", "\"x'"},
          {"KTD_D", "\""},
          {"KTD_E", ""},
          {"KTD_F", "'q'"}}},
        {"nothing else is interpreted",
         {{".env",
           "KTD_A=value # note\nexport KTD_B=1\n  # KTD_C=2\n=value\nKTD_C\nKTD_D=a=b\nKTD_E=$KTD_D\\n\n"}},
         "",
         {{"KTD_A", "value # note"},
          {"export KTD_B", "1"},
          {"KTD_C", std::nullopt},
          {"KTD_D", "a=b"},
          {"KTD_E", "$KTD_D\\n"}}},
        {"the first line for a name wins", {{".env", "KTD_A=1\nKTD_A=2\n"}}, "", {{"KTD_A", "1"}}},
        {"a UTF-8 byte-order mark, CR and CR LF line ends, no line end at the end",
         {{".env", "\xEF\xBB\xBFKTD_A=1\rKTD_B=caf\xC3\xA9\r\nKTD_C=3"}},
         "",
         {{"KTD_A", "1"}, {"KTD_B", "caf\xC3\xA9"}, {"KTD_C", "3"}}},
        {"a UTF-16 byte-order mark selects UTF-16",
         {{".env", std::string("\xFF\xFEK\0=\0\xE9\0\n\0", 10)}},
         "",
         {{"K", "\xC3\xA9"}}},
    };
    for (const Case& c : cases) {
        DotEnvFixture fixture(c.files, c.working, c.expected);
        EXPECT_EQ(LoadCapturingWarnings(fixture.Working(c.working)), "") << c.title;
        for (const auto& [name, value] : c.expected)
            EXPECT_EQ(Variable(name), value) << c.title << ": " << name;
    }
}

TEST(DotEnv, TheEnvironmentWins) {
    DotEnvFixture fixture({{".env", "KTD_A=file\nKTD_B=file\n"}}, "", {{"KTD_A", {}}, {"KTD_B", {}}});
    setenv("KTD_A", "shell", 1);
    setenv("KTD_B", "", 1);
    DotEnv::Load(fixture.Working(""));
    EXPECT_EQ(Variable("KTD_A"), "shell");
    EXPECT_EQ(Variable("KTD_B"), "");
}

TEST(DotEnv, LoadStartsInTheWorkingFolder) {
    DotEnvFixture fixture({{"a/.env", "KTD_A=here\n"}}, "a/b", {{"KTD_A", {}}});
    const fs::path previous = fs::current_path();
    fs::current_path(fixture.Working("a/b"));
    DotEnv::Load();
    fs::current_path(previous);
    EXPECT_EQ(Variable("KTD_A"), "here");
}

// A working folder whose path is longer than the usual path buffer still finds the file above it.
TEST(DotEnv, LoadStartsInAWorkingFolderOfAnyDepth) {
    DotEnvFixture fixture({{".env", "KTD_A=deep\n"}}, "", {{"KTD_A", {}}});
    const std::string name(200, 'd');
    // Made and removed through folder handles: the whole path is too long for one call.
    std::vector<int> folders{open(fixture.Dir().Path().c_str(), O_RDONLY | O_DIRECTORY)};
    for (int depth = 0; depth < 25; ++depth) {
        ASSERT_EQ(mkdirat(folders.back(), name.c_str(), 0700), 0);
        folders.push_back(openat(folders.back(), name.c_str(), O_RDONLY | O_DIRECTORY));
        ASSERT_GE(folders.back(), 0);
    }
    const fs::path previous = fs::current_path();
    ASSERT_EQ(fchdir(folders.back()), 0);
    DotEnv::Load();
    fs::current_path(previous);
    for (std::size_t depth = folders.size() - 1; depth > 0; --depth) {
        close(folders[depth]);
        EXPECT_EQ(unlinkat(folders[depth - 1], name.c_str(), AT_REMOVEDIR), 0);
    }
    close(folders.front());
    EXPECT_EQ(Variable("KTD_A"), "deep");
}

TEST(DotEnv, IgnoresAFileThatAnotherUserControls) {
    if (geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
    constexpr uid_t nobody = 65534;
    struct Case {
        const char* title;
        std::function<void(const std::string& env, const std::string& mine)> plant;
        const char* warning;  // none: the file is loaded
    };
    const Case cases[] = {
        // Unreadable as well: a planted file must not stop the program either.
        {"file of another user",
         [](const std::string& env, const std::string&) {
             ASSERT_EQ(chown(env.c_str(), nobody, nobody), 0);
             ASSERT_EQ(chmod(env.c_str(), 0), 0);
         },
         "not owned by you"},
        {"link of another user to a file of mine",
         [](const std::string& env, const std::string& mine) {
             ASSERT_EQ(unlink(env.c_str()), 0);
             ASSERT_EQ(symlink(mine.c_str(), env.c_str()), 0);
             ASSERT_EQ(lchown(env.c_str(), nobody, nobody), 0);
         },
         "not owned by you"},
        {"file every user can write",
         [](const std::string& env, const std::string&) { ASSERT_EQ(chmod(env.c_str(), 0666), 0); },
         "writable by every user"},
        {"link of mine to a file every user can write",
         [](const std::string& env, const std::string& mine) {
             ASSERT_EQ(unlink(env.c_str()), 0);
             ASSERT_EQ(symlink(mine.c_str(), env.c_str()), 0);
             ASSERT_EQ(chmod(mine.c_str(), 0666), 0);
         },
         "writable by every user"},
        {"link of mine to a file of mine",
         [](const std::string& env, const std::string& mine) {
             ASSERT_EQ(unlink(env.c_str()), 0);
             ASSERT_EQ(symlink(mine.c_str(), env.c_str()), 0);
         },
         nullptr},
    };
    for (const Case& c : cases) {
        DotEnvFixture fixture({{"shared/.env", "KTD_A=planted\n"}, {"mine/settings", "KTD_A=mine\n"}},
                              "shared/project", {{"KTD_A", {}}});
        const std::string env = fixture.Dir().Path() + "/shared/.env";
        c.plant(env, fixture.Dir().Path() + "/mine/settings");
        const std::string warnings = LoadCapturingWarnings(fixture.Working("shared/project"));
        if (c.warning) {
            EXPECT_EQ(warnings, "Warning: ignoring .env file " + std::string(c.warning) + ": " + env + "\n")
                << c.title;
            EXPECT_EQ(Variable("KTD_A"), std::nullopt) << c.title;
        } else {
            EXPECT_EQ(warnings, "") << c.title;
            EXPECT_EQ(Variable("KTD_A"), "mine") << c.title;
        }
    }
}

TEST(DotEnv, AnUnreadableFileIsAnError) {
    if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
    DotEnvFixture fixture({{".env", "KTD_A=1\n"}}, "", {{"KTD_A", {}}});
    const std::string file = fixture.Dir().Path() + "/.env";
    ASSERT_EQ(chmod(file.c_str(), 0), 0);
    EXPECT_THROW(DotEnv::Load(fixture.Working("")), fs::filesystem_error);
}

// Far more than any real .env file: an error, before memory grows with it.
TEST(DotEnv, AHugeFileIsAnError) {
    DotEnvFixture fixture({{".env", "KTD_A=1\n" + std::string(4 << 20, '#')}}, "", {{"KTD_A", {}}});
    EXPECT_THROW(DotEnv::Load(fixture.Working("")), fs::filesystem_error);
}

TEST(DotEnv, Unquote) {
    const std::pair<const char*, const char*> cases[] = {
        {"\"a b\"", "a b"}, {"'x'", "x"},         {"\"x'", "\"x'"}, {"\"", "\""}, {"'", "'"},
        {"\"\"", ""},       {"\"\"\"\"", "\"\""}, {"a\"", "a\""},   {"", ""},     {"'a\"b'", "a\"b"},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(DotEnv::Unquote(text), expected) << text;
}
