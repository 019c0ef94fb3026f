/*
 * Runs SafeFileWriter::Write on real files and checks three things afterwards: the destination's
 * bytes, its permission bits and the full list of names in its folder, since a stray temporary
 * file shows only in that list. Each case works in a TempDir of its own, so one case cannot spoil
 * the listing of the next. Some tests change state that belongs to the whole process (umask, file
 * size limit, signal handler) and put it back before they end. The permission test instead gives
 * up its user in a forked child, and the pipe test needs a second thread.
 */
#include "Korvane.Cli/platform/SafeFileWriter.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "RunKorvane.h"

using Korvane::Cli::Platform::CancellationSource;
using Korvane::Cli::Platform::OperationCanceledException;
using Korvane::Tests::ReadFile;
using Korvane::Tests::TempDir;
namespace SafeFileWriter = Korvane::Cli::Platform::SafeFileWriter;
namespace fs = std::filesystem;

namespace {

// The mask drops the file type bits and keeps the permission bits, including set-user-id,
// set-group-id and sticky: 0100644 becomes 0644. stat follows a symbolic link, so for a link this
// would be the mode of its target.
mode_t ModeOf(const std::string& path) {
    struct stat status {};
    EXPECT_EQ(stat(path.c_str(), &status), 0);
    return status.st_mode & 07777;
}

// The names in a folder, so that a left-over temporary file shows.
std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
    // A directory iterator gives names in no particular order, so they are sorted to compare with
    // a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

TEST(SafeFileWriter, WritesNewAndReplacesOldFilesWithTheExpectedMode) {
    // New files get their mode from the umask, so a fixed one makes the result predictable: 0666
    // without 022 is 0644. It applies to the whole process, hence the restore at the end.
    const mode_t mask = umask(022);
    struct Case {
        const char* name;
        std::optional<mode_t> oldMode;  // none: no file yet
        SafeFileWriter::Access given;
        mode_t expected;
    };
    using enum SafeFileWriter::Access;
    // The kept mode 0640 differs from the default 0644, so a writer that simply created a new file
    // would fail the second row.
    const Case cases[] = {
        {"new file: the default mode", std::nullopt, Kept, 0644},
        {"replaced file keeps its mode", 0640, Kept, 0640},
        {"owner-only replaces a readable file", 0644, OwnerOnly, 0600},
        {"owner-only new file", std::nullopt, OwnerOnly, 0600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.Path() + "/out.pdf";
        if (c.oldMode) {
            // The old text has 25 bytes and the new one 9, so writing over it without cutting the
            // rest would leave a visible tail.
            dir.Write("out.pdf", "an old and longer content");
            chmod(path.c_str(), *c.oldMode);
        }
        // The explicit length keeps the NUL byte inside the string; without it the text would end
        // after "new".
        SafeFileWriter::Write(path, std::string("new\0bytes", 9), {}, c.given);
        EXPECT_EQ(ReadFile(path), std::string("new\0bytes", 9));
        EXPECT_EQ(ModeOf(path), c.expected);
        EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"out.pdf"});
    }
    umask(mask);
}

// The temporary file beside the destination must fit the folder's name limit too.
TEST(SafeFileWriter, NamesAsLongAsTheFolderAllowsAreWritten) {
    // 251 letters and ".pdf" make 255 bytes, the usual limit for one name on Linux, so a temporary
    // name made by adding to it would be too long.
    const std::string names[] = {std::string(251, 'a') + ".pdf", "short.pdf"};
    for (const std::string& name : names) {
        SCOPED_TRACE(name.size());
        for (const bool replacing : {false, true}) {
            TempDir dir;
            if (replacing) dir.Write(name, "old");
            SafeFileWriter::Write(dir.Path() + "/" + name, "new");
            EXPECT_EQ(ReadFile(dir.Path() + "/" + name), "new");
            EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{name});
        }
    }
}

TEST(SafeFileWriter, LinkedDestinationStaysLinkedAndItsFileIsReplaced) {
    TempDir dir;
    // The target lies in a folder of its own, so the listing at the end shows what was left beside
    // the real file, not beside the link.
    const std::string target = dir.Write("real/file.pdf", "old");
    const std::string link = dir.Path() + "/link.pdf";
    fs::create_symlink(target, link);
    SafeFileWriter::Write(link, "new");
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadFile(target), "new");
    EXPECT_EQ(Names(dir.Path() + "/real"), std::vector<std::string>{"file.pdf"});
}

TEST(SafeFileWriter, FailuresLeaveTheOldFileAndNoTemporaryFile) {
    TempDir dir;
    const std::string path = dir.Write("out.pdf", "old content");

    CancellationSource cancelled;
    // Cancelled before the call, so the write must stop without having touched the destination.
    cancelled.Cancel();
    EXPECT_THROW(SafeFileWriter::Write(path, "new content", cancelled.Token()), OperationCanceledException);
    EXPECT_EQ(ReadFile(path), "old content");
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"out.pdf"});

    // A write that the system refuses half-way: the file size limit stops it after 4 KB.
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    // By default SIGXFSZ ends the process. Ignored, it lets the oversized write fail with an error
    // that the writer can report.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // Only the soft limit is lowered; an unprivileged process could not raise the hard limit
    // again.
    small.rlim_cur = 4096;
    setrlimit(RLIMIT_FSIZE, &small);
    EXPECT_THROW(SafeFileWriter::Write(path, std::string(100000, 'x')), fs::filesystem_error);
    // Restored before anything else is checked, because the limit holds for every file this
    // process writes.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(ReadFile(path), "old content");
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"out.pdf"});
}

// Renaming over a file needs only the folder's permission; a file its user may not write must
// still be refused. Root may write anything, so as root the write runs as "nobody".
TEST(SafeFileWriter, FileTheUserMayNotWriteIsRefusedAndKept) {
    struct Case {
        mode_t mode;
        bool written;
    } cases[] = {{0444, false}, {0666, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        TempDir dir;
        // Everyone may create and rename in this folder, so a refusal can come only from the mode
        // of the file.
        ASSERT_EQ(chmod(dir.Path().c_str(), 0777), 0);
        const std::string path = dir.Write("out.pdf", "old");
        ASSERT_EQ(chmod(path.c_str(), c.mode), 0);
        // Giving up root cannot be undone, so it happens in a child and the remaining tests keep
        // their user.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The group goes first, since after setuid the process may no longer change it. Exit
            // code 3 keeps a failed switch apart from a written file (0) and a refused one (1).
            if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
            try {
                SafeFileWriter::Write(path, "new");
                // _exit ends the child at once, without flushing buffers copied from the parent or
                // going on with the parent's tests.
                _exit(0);
            } catch (const fs::filesystem_error&) {
                _exit(1);
            }
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // A child ended by a signal, as after an exception of another type, fails here instead of
        // passing for a refusal.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), c.written ? 0 : 1);
        EXPECT_EQ(ReadFile(path), c.written ? "new" : "old");
        EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"out.pdf"});
    }
}

TEST(SafeFileWriter, MissingFolderOrEmptyPathFailsAndCreatesNothing) {
    TempDir dir;
    for (const std::string& path : {dir.Path() + "/missing/out.pdf", std::string()}) {
        SCOPED_TRACE(path);
        EXPECT_THROW(SafeFileWriter::Write(path, "bytes"), fs::filesystem_error);
    }
    // The missing folder must not have been created either.
    EXPECT_TRUE(Names(dir.Path()).empty());
}

TEST(SafeFileWriter, DestinationThatIsNotARegularFileIsWrittenDirectly) {
    TempDir dir;
    const std::string fifo = dir.Path() + "/pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string received;
    // Opening a pipe blocks until its other end is opened too, so the reader needs its own thread
    // and has to start before the write.
    std::thread reader([&] {
        std::ifstream in(fifo, std::ios::binary);
        received.assign(std::istreambuf_iterator<char>(in), {});
    });
    SafeFileWriter::Write(fifo, "through the pipe");
    // The reader ends once the writing end is closed; only after the join may its string be read
    // here.
    reader.join();
    EXPECT_EQ(received, "through the pipe");
    struct stat status {};
    ASSERT_EQ(lstat(fifo.c_str(), &status), 0);
    // Still a pipe: replacing it by a rename would have left a regular file under this name.
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"pipe"});

    // A device that refuses the bytes is an error, not a silent success.
    EXPECT_THROW(SafeFileWriter::Write("/dev/full", "bytes"), fs::filesystem_error);
}

}  // namespace
