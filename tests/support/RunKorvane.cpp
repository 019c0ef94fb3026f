/*
 * Starts a program as a child process and hands back its exit code, peak memory and captured
 * output. RunKorvane builds the environment and argument list, then picks one of two runners: a
 * pseudo-terminal, where both output streams arrive as one, or pipes, where they stay apart. Both
 * runners fork, set up the child up to its exec, collect output in 20 ms polls until it ends or
 * the time limit passes, and reap the child in WaitForExit. Temporary folders serve as throwaway
 * homes, and line ends are evened out only for piped runs.
 */
#include "RunKorvane.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace Korvane::Tests {

namespace fs = std::filesystem;

TempDir::TempDir() {
    std::string pattern = (fs::temp_directory_path() / "korvane-test-XXXXXX").string();
    // mkdtemp replaces the X characters in the buffer itself, so the path is taken from `pattern`
    // only after the call.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

std::string TempDir::Write(const std::string& relative, const std::string& content) const {
    const fs::path full = fs::path(path_) / relative;
    fs::create_directories(full.parent_path());
    // The stream is a temporary, so the file is flushed and closed by the end of this statement
    // and a child started next sees the whole content. An existing file is replaced.
    std::ofstream(full, std::ios::binary) << content;
    return full.string();
}

std::vector<std::string> TempDir::Names(const std::string& relative) const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(fs::path(path_) / relative))
        names.push_back(entry.path().filename());
    // Directory iteration has no fixed order; sorting lets tests compare against a plain list.
    std::sort(names.begin(), names.end());
    return names;
}

// Reads the bytes unchanged. A file that cannot be opened gives an empty string, so a caller that
// must tell missing from empty has to check separately.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

namespace {

bool EndsLinesWithCrLf() {
    const char* lineEnd = std::getenv("KORVANE_TEST_LINE_END");
    return lineEnd && std::string_view(lineEnd) == "crlf";
}

void WaitForExit(pid_t pid, RunResult& result) {
    int status = 0;
    rusage usage{};
    // wait4 reports the usage of this one child, where getrusage would mix in the children reaped
    // earlier. A child ended by SIGKILL (9) gives exit code 128 + 9 = 137, which is also what a
    // run stopped by the time limit shows.
    wait4(pid, &status, 0, &usage);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.peakMemoryKb = usage.ru_maxrss;
}

// In the child before its exec.
void LimitFileSize(const RunOptions& options) {
    if (options.fileSizeLimit == 0) return;
    const rlimit limit{static_cast<rlim_t>(options.fileSizeLimit),
                       static_cast<rlim_t>(options.fileSizeLimit)};
    // _exit leaves the forked copy at once, without running the test process's exit handlers or
    // flushing its copied output buffers.
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
}

RunResult RunOnTerminal(const RunOptions& options, std::vector<char*>& argv, std::vector<char*>& envp,
                        const std::string& workingDir) {
    winsize size{};
    size.ws_row = 50;
    size.ws_col = static_cast<unsigned short>(options.terminalColumns);
    int master = -1;
    const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
    if (pid < 0) throw std::runtime_error("forkpty failed");
    if (pid == 0) {
        // Keep line ends as the program writes them (no LF to CR LF translation).
        termios settings{};
        if (tcgetattr(STDIN_FILENO, &settings) == 0) {
            settings.c_oflag &= ~static_cast<tcflag_t>(ONLCR);
            tcsetattr(STDIN_FILENO, TCSANOW, &settings);
        }
        LimitFileSize(options);
        if (chdir(workingDir.c_str()) != 0) _exit(126);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    const auto type = [master](const std::string& text) {
        const ssize_t ignored = write(master, text.data(), text.size());
        (void)ignored;
    };
    // Typed at once, perhaps before the child reads; the terminal holds the text until it does.
    if (!options.stdinText.empty()) type(options.stdinText);
    RunResult result;
    std::size_t nextStep = 0;
    std::size_t searchFrom = 0;
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        // Answers as many cues as the output so far contains, since one read may bring several.
        // The search goes on behind the previous match, so the same cue listed twice needs two
        // appearances. It searches all the text collected, so a cue split over two reads is still
        // found.
        while (nextStep < options.dialogue.size()) {
            const auto& [cue, answer] = options.dialogue[nextStep];
            const std::size_t at = result.out.find(cue, searchFrom);
            if (at == std::string::npos) break;
            searchFrom = at + cue.size();
            type(answer);
            ++nextStep;
        }
        if (std::chrono::steady_clock::now() - start > std::chrono::seconds(options.timeoutSeconds)) {
            kill(pid, SIGKILL);
            break;
        }
        pollfd fd{master, POLLIN, 0};
        // The short wait brings the loop back to the time limit even when the child writes
        // nothing.
        if (poll(&fd, 1, 20) <= 0) continue;
        char buffer[65536];
        const ssize_t n = read(master, buffer, sizeof buffer);
        if (n <= 0) break;  // EIO once the child has closed the terminal
        result.out.append(buffer, static_cast<std::size_t>(n));
    }
    close(master);
    WaitForExit(pid, result);
    return result;
}

RunResult RunOnPipes(const RunOptions& options, std::vector<char*>& argv, std::vector<char*>& envp,
                     const std::string& workingDir);

}  // namespace

// The built binary, or the one KORVANE_TEST_BINARY names (the Windows
// build, say), started through KORVANE_TEST_LAUNCHER (a path) when that is set.
std::vector<std::string> ProgramCommand() {
    std::vector<std::string> command;
    if (const char* launcher = std::getenv("KORVANE_TEST_LAUNCHER"); launcher && *launcher)
        command.emplace_back(launcher);
    const char* binary = std::getenv("KORVANE_TEST_BINARY");
    // An empty variable counts as unset, for the launcher above as well.
    command.emplace_back(binary && *binary ? binary : KORVANE_BINARY);
    return command;
}

// Compacts the string in place: `kept` never passes `i`, so no unread character is overwritten.
// Only a CR directly before an LF goes: "a\r\nb\rc" becomes "a\nb\rc".
std::string AsLfText(std::string written) {
    if (!EndsLinesWithCrLf()) return written;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < written.size(); ++i)
        if (!(written[i] == '\r' && i + 1 < written.size() && written[i + 1] == '\n'))
            written[kept++] = written[i];
    written.resize(kept);
    return written;
}

std::string WithProgramLineEnds(std::string text) {
    if (!EndsLinesWithCrLf()) return text;
    std::string out;
    for (const char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

RunResult RunKorvane(std::vector<std::string> args) {
    RunOptions options;
    options.args = std::move(args);
    return RunKorvane(options);
}

RunResult RunKorvane(const RunOptions& options) {
    // Lives until this function returns, so a fresh home is gone by the time the caller has the
    // result. A test that looks into the home afterwards must pass its own in `options.home`.
    std::optional<TempDir> freshHome;
    std::string home = options.home;
    if (home.empty()) {
        freshHome.emplace();
        home = freshHome->Path();
    }

    std::map<std::string, std::string> env;
    if (const char* path = std::getenv("PATH")) env["PATH"] = path;
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "DBUS_SESSION_BUS_ADDRESS"})
        if (const char* value = std::getenv(name)) env[name] = value;
    // The settings of the launcher and of the program under test.
    for (char** entry = environ; *entry; ++entry) {
        const std::string_view setting(*entry);
        const std::size_t equals = setting.find('=');
        if (setting.starts_with("KORVANE_TEST_") && equals != std::string_view::npos)
            env[std::string(setting.substr(0, equals))] = setting.substr(equals + 1);
    }
    env["HOME"] = home;
    env["TZ"] = "UTC";
    // Applied last, so a test can replace or remove any variable set above, HOME and PATH
    // included.
    for (const auto& [name, value] : options.env) {
        if (value)
            env[name] = *value;
        else
            env.erase(name);
    }
    std::vector<std::string> envStrings;
    for (const auto& [name, value] : env) envStrings.push_back(name + "=" + value);
    std::vector<char*> envp;
    // The pointers are taken only once `envStrings` is complete, because a growing vector would
    // move its strings. The arguments below follow the same order, and execve needs the null at
    // the end of both lists.
    for (auto& s : envStrings) envp.push_back(s.data());
    envp.push_back(nullptr);

    std::vector<std::string> argStrings = options.command.empty() ? ProgramCommand() : options.command;
    argStrings.insert(argStrings.end(), options.args.begin(), options.args.end());
    std::vector<char*> argv;
    for (auto& s : argStrings) argv.push_back(s.data());
    argv.push_back(nullptr);

    const std::string workingDir = options.workingDir.empty() ? home : options.workingDir;
    // Returns before the line end conversion below: terminal output stays as it arrived.
    if (options.terminal) return RunOnTerminal(options, argv, envp, workingDir);
    RunResult result = RunOnPipes(options, argv, envp, workingDir);
    if (!options.keepLineEnds) {
        result.out = AsLfText(std::move(result.out));
        result.err = AsLfText(std::move(result.err));
    }
    return result;
}

namespace {

RunResult RunOnPipes(const RunOptions& options, std::vector<char*>& argv, std::vector<char*>& envp,
                     const std::string& workingDir) {
    int inPipe[2], outPipe[2], errPipe[2];
    if (pipe(inPipe) || pipe(outPipe) || pipe(errPipe)) throw std::runtime_error("pipe failed");

    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        if (!options.stdinPath.empty()) {
            const int in = open(options.stdinPath.c_str(), O_RDONLY);
            dup2(in, 0);
        } else {
            dup2(inPipe[0], 0);
        }
        if (options.stdoutPath.empty()) {
            dup2(outPipe[1], 1);
        } else {
            const int out = open(options.stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(out, 1);
        }
        // Comes after stdout is in place, so descriptor 1 already is the pipe or the file, and
        // stderr follows it there.
        dup2(options.errorToOutput ? 1 : errPipe[1], 2);
        // A child that kept the write end of its own stdin pipe would never see the end of its
        // input.
        for (int fd : {inPipe[0], inPipe[1], outPipe[0], outPipe[1], errPipe[0], errPipe[1]}) close(fd);
        LimitFileSize(options);
        if (chdir(workingDir.c_str()) != 0) _exit(126);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    close(inPipe[0]);
    // While the parent held these write ends, its reads would never report the end of the output.
    close(outPipe[1]);
    close(errPipe[1]);

    // Feed stdin, then read both streams until they close, with the time limits.
    signal(SIGPIPE, SIG_IGN);
    if (!options.stdinText.empty()) {
        const char* data = options.stdinText.data();
        std::size_t left = options.stdinText.size();
        while (left > 0) {
            const ssize_t n = write(inPipe[1], data, left);
            if (n <= 0) break;
            data += n;
            left -= static_cast<std::size_t>(n);
        }
    }
    close(inPipe[1]);

    RunResult result;
    const auto start = std::chrono::steady_clock::now();
    // Starts out true when no signal is wanted; otherwise it makes sure the signal is sent once.
    bool signalled = options.signal == 0;
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    int open = 2;
    while (open > 0) {
        const auto elapsed =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
                .count();
        if (!signalled && elapsed >= options.signalAfterMs) {
            kill(pid, options.signal);
            signalled = true;
        }
        if (elapsed > options.timeoutSeconds * 1000) {
            kill(pid, SIGKILL);
            break;
        }
        if (poll(fds, 2, 20) <= 0) continue;
        for (int i = 0; i < 2; ++i) {
            // POLLHUP can come without POLLIN when the writer has closed, and the read that then
            // returns 0 is what ends the stream. poll skips entries whose descriptor is -1.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
            char buffer[65536];
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n <= 0) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            } else {
                (i == 0 ? result.out : result.err).append(buffer, static_cast<std::size_t>(n));
            }
        }
    }
    // Closes what is still open after the time limit broke the loop.
    for (auto& f : fds)
        if (f.fd >= 0) close(f.fd);
    WaitForExit(pid, result);
    return result;
}

}  // namespace

}  // namespace Korvane::Tests
