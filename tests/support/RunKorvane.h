#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Korvane::Tests {

struct RunResult {
    int exitCode = -1;      // the exit status, or 128 + signal number
    long peakMemoryKb = 0;  // the child's largest resident set
    std::string out;
    std::string err;
};

struct RunOptions {
    // The program and its first arguments, in place of the program under test (ProgramCommand).
    std::vector<std::string> command;
    std::vector<std::string> args;
    // Variables set for the child (an empty optional removes a variable). The child starts
    // from a clean environment: PATH, and HOME set to `home` (a fresh folder when empty).
    std::map<std::string, std::optional<std::string>> env;
    std::string stdinText;
    std::string stdinPath;        // stdin from this file (/dev/null, say) instead of a pipe
    std::string stdoutPath;       // stdout written to this file (/dev/full, say) instead of captured
    bool errorToOutput = false;   // stderr on the pipe of stdout: `out` has both, as they arrived
    std::string workingDir;       // the folder the child starts in; `home` when empty
    std::string home;             // HOME of the child; a fresh temporary folder when empty
    int timeoutSeconds = 60;      // the child is killed after this
    long long fileSizeLimit = 0;  // the child's RLIMIT_FSIZE in bytes (0: unchanged)
    // Run on a pseudo-terminal: stdin, stdout and stderr are all the terminal, and `out`
    // receives everything the child wrote (stdinText is typed into it).
    bool terminal = false;
    int terminalColumns = 80;
    // On a terminal: each time the output (after the previous match) shows `first`, type `second`.
    std::vector<std::pair<std::string, std::string>> dialogue;
    // Captured output as the program wrote it, also where the program under test ends lines with
    // CR LF (KORVANE_TEST_LINE_END=crlf), which is otherwise compared as LF.
    bool keepLineEnds = false;
    // Send this signal after `signalAfterMs` milliseconds (0: none).
    int signal = 0;
    int signalAfterMs = 0;
};

// Runs the built korvane binary (or the program KORVANE_TEST_BINARY names, started by
// KORVANE_TEST_LAUNCHER when set) with stdout and stderr captured (both redirected, so never
// terminals). The child's environment also keeps every KORVANE_TEST_ variable.
RunResult RunKorvane(const RunOptions& options);
// The program under test, with its launcher when there is one.
std::vector<std::string> ProgramCommand();
// What the program under test wrote, as text: CR LF taken as LF where it ends lines so (the
// Windows build, KORVANE_TEST_LINE_END=crlf).
std::string AsLfText(std::string written);
// Text written with LF line ends, as the program under test ends lines (CR LF where it does so).
std::string WithProgramLineEnds(std::string text);
RunResult RunKorvane(std::vector<std::string> args);

// A fresh, empty temporary folder, removed when the object goes away.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& Path() const { return path_; }
    // Writes a file below the folder (parents created) and answers its full path.
    std::string Write(const std::string& relative, const std::string& content) const;
    // The names in the folder, or in a folder below it, hidden ones too, sorted.
    std::vector<std::string> Names(const std::string& relative = "") const;

  private:
    std::string path_;
};

std::string ReadFile(const std::string& path);

}  // namespace Korvane::Tests
