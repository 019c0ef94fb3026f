// The Windows side of files against the real file functions: a Windows program of the file
// seam's sources alone, run by tests/e2e/windows-files.sh under Wine in a fresh folder. Prints
// one line per failed check and ends with 1 when any failed.
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Korvane.Cli/platform/Files.h"
#include "Korvane.Cli/platform/SafeFileWriter.h"
#include "Korvane.Cli/platform/windows/WideText.h"

namespace Files = Korvane::Cli::Platform::Files;
namespace SafeFileWriter = Korvane::Cli::Platform::SafeFileWriter;
namespace WideText = Korvane::Cli::Platform::WideText;
using Korvane::Cli::Platform::CancellationSource;
using Korvane::Cli::Platform::OperationCanceledException;

namespace {

// Raised only by Check, which runs on the main thread alone, so a plain int will do; main turns it
// into the exit code.
int failures = 0;

// A failed check is printed and counted but doesn't stop the run. Callers therefore test an
// optional with `&&` before they look into it, as the lines after a failed check still execute.
void Check(bool ok, const std::string& what) {
    if (ok) return;
    std::printf("FAIL: %s\n", what.c_str());
    ++failures;
}

// The names in a folder as Windows lists them, so that a left-over temporary file shows.
std::vector<std::wstring> Names(const std::string& folder) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found{};
    // The pattern matches every entry of the folder. A search that can't start gives an empty
    // list, which differs from the one-name lists expected below and so fails the check.
    const HANDLE search = FindFirstFileW(WideText::FromUtf8(folder + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        const std::wstring name = found.cFileName;
        // A folder's listing also holds its own entry and its parent's, which would spoil the
        // comparison with exact lists.
        if (name != L"." && name != L"..") names.push_back(name);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return names;
}

// Open and ReadToEnd return 0 on success. On a failure the marker comes back as the content; it
// equals no content expected here, so the comparing check fails.
std::string Read(const std::string& path) {
    Files::ReadableFile file;
    std::string content;
    if (file.Open(path) != 0 || file.ReadToEnd(content) != 0) return "<unreadable>";
    return content;
}

void CheckParentFolders() {
    struct Case {
        const char* folder;
        // Empty where no folder lies above: a drive or share root, a bare drive, or a single
        // relative name.
        std::optional<std::string> parent;
    };
    const Case cases[] = {
        {"C:\\Users\\me\\work", "C:\\Users\\me"},
        {"C:\\Users", "C:\\"},
        {"C:\\", std::nullopt},
        {"C:", std::nullopt},
        {"C:/Users/me/", "C:/Users"},
        {"\\\\server\\share\\project", "\\\\server\\share\\"},
        {"\\\\server\\share", std::nullopt},
        {"\\top", "\\"},
        {"work\\project", "work"},
        {"work", std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<std::string_view> parent = Files::ParentFolder(c.folder);
        // Two optionals are equal when both are empty or both hold equal text, so "C:/Users/me/"
        // passes only with "C:/Users": the trailing slash is ignored and the forward slashes are
        // kept.
        Check(parent == c.parent,
              std::string("parent of ") + c.folder + ": " + (parent ? std::string(*parent) : "none"));
    }
}

// A name outside every ANSI code page reaches the file system as the same characters.
void CheckUnicodeNames(const std::string& folder) {
    const std::string name = "r\xC3\xA9sum\xC3\xA9-\xE4\xB8\xAD.pdf";  // résumé-中.pdf
    const std::string path = Files::Join(folder, name);
    SafeFileWriter::Write(path, "first");
    // The second write meets an existing file, so it tests replacing and not just creating.
    SafeFileWriter::Write(path, "second, longer");
    // Needs a folder that was empty before this function, since any other name, such as a
    // temporary file, makes the lists differ.
    Check(Names(folder) == std::vector<std::wstring>{L"r\u00e9sum\u00e9-\u4e2d.pdf"},
          "the folder holds exactly the one file under its UTF-16 name");
    Check(Read(path) == "second, longer", "the replaced content reads back");
    Check(std::filesystem::exists(Files::FromUtf8(path)), "the library's path finds the file");
    Check(Files::ToUtf8(Files::FromUtf8(path)) == path, "a path turns back into the same UTF-8");
    const std::optional<std::string> real = Files::RealPath(path);
    // Only the end is compared, so the folders in front may be spelled differently from the path
    // passed in.
    Check(real && real->ends_with(name), "the real path ends with the name");
}

// Another program reading the destination at the moment of the move only delays it.
void CheckReplacingAFileOpenElsewhere(const std::string& folder) {
    const std::string path = Files::Join(folder, "busy.txt");
    SafeFileWriter::Write(path, "old");
    const HANDLE reader = CreateFileW(WideText::FromUtf8(path).c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, 0, nullptr);
    Check(reader != INVALID_HANDLE_VALUE, "the reader opens the file");
    // Holds the handle for about 100 ms while the main thread is writing, then lets go. The handle
    // is captured by value and closed only here.
    std::thread closer([reader] {
        Sleep(100);
        CloseHandle(reader);
    });
    // An exception must not leave this function before the join: destroying a thread that is still
    // joinable ends the program.
    try {
        SafeFileWriter::Write(path, "new");
    } catch (const std::exception& error) {
        Check(false, std::string("a file open elsewhere for a moment is replaced: ") + error.what());
    }
    closer.join();
    Check(Read(path) == "new", "the file open elsewhere for a moment has the new content");
    // The next check expects kept.txt to be the only name in the folder. The reader's handle is
    // closed by now, so the deletion isn't held up by it.
    DeleteFileW(WideText::FromUtf8(path).c_str());
}

// Tries three failures in turn: a cancelled token, a read-only destination and a missing folder.
// It leaves kept.txt with the content "old", which CheckDevices and CheckReading depend on.
void CheckFailedWritesLeaveTheOldFile(const std::string& folder) {
    const std::string path = Files::Join(folder, "kept.txt");
    SafeFileWriter::Write(path, "old");
    CancellationSource cancelled;
    // Cancelled before the write starts, so the outcome doesn't depend on timing.
    cancelled.Cancel();
    bool threw = false;
    try {
        SafeFileWriter::Write(path, "new", cancelled.Token());
    } catch (const OperationCanceledException&) {
        threw = true;
    }
    Check(threw, "a cancelled write throws");
    Check(Read(path) == "old", "a cancelled write keeps the old content");
    Check(Names(folder) == std::vector<std::wstring>{L"kept.txt"},
          "a cancelled write leaves no temporary file");

    SetFileAttributesW(WideText::FromUtf8(path).c_str(), FILE_ATTRIBUTE_READONLY);
    // Reset before each attempt; otherwise the true left by the one before would let this check
    // pass without an exception.
    threw = false;
    try {
        SafeFileWriter::Write(path, "new");
    } catch (const std::filesystem::filesystem_error&) {
        threw = true;
    }
    Check(threw, "a read-only file is refused");
    // Takes the read-only attribute off again, so that the later checks find an ordinary file.
    SetFileAttributesW(WideText::FromUtf8(path).c_str(), FILE_ATTRIBUTE_NORMAL);
    Check(Read(path) == "old", "a refused write keeps the old content");

    threw = false;
    try {
        SafeFileWriter::Write(Files::Join(folder, "missing\\out.pdf"), "bytes");
    } catch (const std::filesystem::filesystem_error& error) {
        // The type of the exception isn't enough: a filesystem_error with another code leaves
        // threw false and fails the check.
        threw = error.code() == std::errc::no_such_file_or_directory;
    }
    Check(threw, "a missing folder fails with ENOENT");
    Check(Names(folder) == std::vector<std::wstring>{L"kept.txt"}, "failed writes leave no file behind");
}

// A device is written directly, never replaced by a file.
void CheckDevices(const std::string& folder) {
    // "NUL" is a relative name, so a file wrongly created for it would land in this folder, where
    // Names sees it. The change lasts for the rest of the process.
    SetCurrentDirectoryW(WideText::FromUtf8(folder).c_str());
    SafeFileWriter::Write("NUL", "into the void");
    Check(Names(folder) == std::vector<std::wstring>{L"kept.txt"}, "writing NUL creates no file");
}

void CheckReading(const std::string& folder) {
    Files::ReadableFile file;
    Check(file.Open(Files::Join(folder, "none.txt")) == ENOENT, "a missing file is ENOENT");
    Check(file.Open(folder) == EISDIR, "a folder is EISDIR");
    const std::string path = Files::Join(folder, "kept.txt");
    Check(file.Open(path) == 0, "an existing file opens");
    std::string content;
    // kept.txt holds "old", three bytes, one more than the limit of 2.
    Check(file.ReadToEnd(content, 2) == EFBIG, "more than the limit is EFBIG");

    const std::optional<Files::FileFacts> facts = Files::FactsOf(path, false);
    Check(facts && facts->regular && !facts->link, "a file is regular and no link");
    Check(facts && facts->ownedByUserOrSystem, "a file of ours is owned by us");
    Check(facts && !facts->writableByEveryone, "a file of ours is not writable by everyone");
    const std::optional<Files::FileFacts> folderFacts = Files::FactsOf(folder, true);
    Check(folderFacts && !folderFacts->regular, "a folder is not regular");
    Check(!Files::FactsOf(Files::Join(folder, "none.txt"), true), "a missing file has no facts");
}

void CheckLock(const std::string& folder) {
    const std::string path = Files::Join(folder, ".cli.yaml.lock");
    {
        Files::FileLock first;
        // A bound of zero: a free lock has to be taken without waiting.
        Check(first.Acquire(path, std::chrono::milliseconds(0)), "a free lock is taken");
        Files::FileLock second;
        const auto start = std::chrono::steady_clock::now();
        // The first lock is held by the same process, so this shows that two lock objects exclude
        // each other even there. Only the least waiting time is checked, not the longest.
        Check(!second.Acquire(path, std::chrono::milliseconds(200)), "a held lock is refused");
        Check(std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(200),
              "the refusal waited for the bound");
    }
    // The block above has ended and destroyed the first lock without an explicit release; that
    // alone must free the path.
    Files::FileLock again;
    Check(again.Acquire(path, std::chrono::milliseconds(0)), "a lock let go is taken again");
}

void CheckFolders(const std::string& folder) {
    const std::string nested = Files::Join(Files::Join(folder, "d\xC3\xA9p\xC3\xB4t"), ".korvane");
    Files::CreatePrivateFolder(nested);
    // Repeated on purpose: a folder that already exists must not make the call throw.
    Files::CreatePrivateFolder(nested);
    const std::optional<Files::FileFacts> facts = Files::FactsOf(nested, true);
    Check(facts && !facts->regular, "the private folder and the folder above it are made");
    // Removes the upper folder and with it the nested one.
    std::filesystem::remove_all(Files::FromUtf8(Files::Join(folder, "d\xC3\xA9p\xC3\xB4t")));
}

}  // namespace

int main() {
    const std::optional<std::string> working = Files::WorkingFolder();
    Check(working.has_value(), "the working folder is told");
    // Every path below is built on the working folder, so nothing else can be checked without it.
    if (!working) return 1;
    const std::string folder = Files::Join(*working, "files-check");
    Files::CreatePrivateFolder(folder);
    try {
        CheckParentFolders();
        CheckUnicodeNames(folder);
        // Clears away the file left by CheckUnicodeNames, because the checks that follow compare
        // the folder's whole listing.
        std::filesystem::remove_all(Files::FromUtf8(folder));
        Files::CreatePrivateFolder(folder);
        CheckReplacingAFileOpenElsewhere(folder);
        // Has to run before CheckDevices and CheckReading, which use its kept.txt, and before
        // CheckLock, whose lock file could add a name to the listing.
        CheckFailedWritesLeaveTheOldFile(folder);
        CheckDevices(folder);
        CheckReading(folder);
        CheckFolders(folder);
        CheckLock(folder);
    } catch (const std::exception& error) {
        // An exception that gets this far skips the remaining checks but counts as a failure, so
        // the program still ends with 1.
        Check(false, std::string("unexpected exception: ") + error.what());
    }
    std::printf("%d failed\n", failures);
    return failures == 0 ? 0 : 1;
}
