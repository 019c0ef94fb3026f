#include "Korvane.Cli/platform/Files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>

#include "RunKorvane.h"

namespace Files = Korvane::Cli::Platform::Files;
using Korvane::Tests::TempDir;
namespace fs = std::filesystem;

namespace {

TEST(Files, PathsAreJoinedAndClimbedAsText) {
    EXPECT_EQ(Files::Join("", ".env"), ".env");
    EXPECT_EQ(Files::Join("/", ".env"), "/.env");
    EXPECT_EQ(Files::Join("/home/me", ".korvane"), "/home/me/.korvane");
    EXPECT_EQ(Files::Join("/home/me/", ".korvane"), "/home/me/.korvane");

    const std::pair<const char*, std::optional<std::string_view>> parents[] = {
        {"/home/me/work", "/home/me"}, {"/home", "/"},         {"/", std::nullopt},
        {"work/project", "work"},      {"work", std::nullopt},
    };
    for (const auto& [folder, parent] : parents) EXPECT_EQ(Files::ParentFolder(folder), parent) << folder;
}

TEST(Files, Utf8PathsTurnBackIntoTheSameText) {
    const std::string name = "r\xC3\xA9sum\xC3\xA9-\xE4\xB8\xAD.pdf";
    EXPECT_EQ(Files::ToUtf8(Files::FromUtf8(name)), name);
    TempDir dir;
    dir.Write(name, "content");
    EXPECT_TRUE(fs::exists(Files::FromUtf8(Files::Join(dir.Path(), name))));
}

TEST(Files, ReadingStopsAtTheBoundAndTellsWhy) {
    TempDir dir;
    const std::string path = dir.Write("five.txt", "12345");
    struct Case {
        std::size_t limit;
        int error;
        std::string content;
    };
    const Case cases[] = {{5, 0, "12345"}, {4, EFBIG, ""}, {0, EFBIG, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limit);
        Files::ReadableFile file;
        ASSERT_EQ(file.Open(path), 0);
        std::string content;
        EXPECT_EQ(file.ReadToEnd(content, c.limit), c.error);
        EXPECT_EQ(content, c.content);
    }
    Files::ReadableFile missing;
    EXPECT_EQ(missing.Open(dir.Path() + "/none.txt"), ENOENT);
}

TEST(Files, LinksAreRefusedOnlyWhenAsked) {
    TempDir dir;
    const std::string target = dir.Write("target.txt", "linked");
    const std::string link = dir.Path() + "/link.txt";
    fs::create_symlink(target, link);

    Files::ReadableFile file;
    EXPECT_EQ(file.Open(link, Files::ReadableFile::Links::Refuse), ELOOP);
    ASSERT_EQ(file.Open(link), 0);
    std::string content;
    EXPECT_EQ(file.ReadToEnd(content), 0);
    EXPECT_EQ(content, "linked");

    const std::optional<Files::FileFacts> own = Files::FactsOf(link, false);
    const std::optional<Files::FileFacts> named = Files::FactsOf(link, true);
    ASSERT_TRUE(own && named);
    EXPECT_TRUE(own->link);
    EXPECT_FALSE(own->writableByEveryone) << "a link's own mode says nothing";
    EXPECT_TRUE(named->regular && !named->link);
}

TEST(Files, FactsTellOwnerAndWhoMayWrite) {
    TempDir dir;
    const std::string path = dir.Write("settings", "x");
    chmod(path.c_str(), 0644);
    std::optional<Files::FileFacts> facts = Files::FactsOf(path, true);
    ASSERT_TRUE(facts);
    EXPECT_TRUE(facts->regular && facts->ownedByUserOrSystem && !facts->writableByEveryone);

    chmod(path.c_str(), 0666);
    facts = Files::FactsOf(path, true);
    ASSERT_TRUE(facts);
    EXPECT_TRUE(facts->writableByEveryone);

    facts = Files::FactsOf(dir.Path(), true);
    ASSERT_TRUE(facts);
    EXPECT_FALSE(facts->regular);
    EXPECT_FALSE(Files::FactsOf(dir.Path() + "/none", true));
}

// A FIFO without a writer must not hold up a look at the file.
TEST(Files, AFifoOpensWithoutWaitingWhenAsked) {
    TempDir dir;
    const std::string fifo = dir.Path() + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    Files::ReadableFile file;
    ASSERT_EQ(file.Open(fifo, Files::ReadableFile::Links::Follow, Files::ReadableFile::Wait::NoWait), 0);
    const std::optional<Files::FileFacts> facts = file.Facts();
    ASSERT_TRUE(facts);
    EXPECT_FALSE(facts->regular);
}

TEST(Files, ALockIsHeldAgainstOthersUntilLetGo) {
    TempDir dir;
    const std::string path = dir.Path() + "/.cli.yaml.lock";
    {
        Files::FileLock first;
        ASSERT_TRUE(first.Acquire(path, std::chrono::milliseconds(0)));
        struct stat status {};
        ASSERT_EQ(stat(path.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 0777, 0600u);
        Files::FileLock second;
        EXPECT_FALSE(second.Acquire(path, std::chrono::milliseconds(50)));
    }
    Files::FileLock again;
    EXPECT_TRUE(again.Acquire(path, std::chrono::milliseconds(0)));

    const std::string linked = dir.Path() + "/linked.lock";
    fs::create_symlink(path, linked);
    Files::FileLock throughLink;
    EXPECT_THROW(throughLink.Acquire(linked, std::chrono::milliseconds(0)), fs::filesystem_error);
}

TEST(Files, APrivateFolderIsMadeWithTheFoldersAboveIt) {
    TempDir dir;
    const std::string folder = dir.Path() + "/home/me/.korvane";
    Files::CreatePrivateFolder(folder);
    Files::CreatePrivateFolder(folder);
    struct stat status {};
    ASSERT_EQ(stat(folder.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);
}

}  // namespace
