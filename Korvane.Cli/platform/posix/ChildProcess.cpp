#include "Korvane.Cli/platform/posix/ChildProcess.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <thread>

#include "Korvane.Cli/platform/Environment.h"

extern char** environ;

namespace Korvane::Cli::Platform::ChildProcess {

namespace {

using Clock = std::chrono::steady_clock;

class Fd {
  public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { Close(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    void Reset(int fd) {
        Close();
        fd_ = fd;
    }
    int Get() const { return fd_; }
    bool IsOpen() const { return fd_ >= 0; }
    void Close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

  private:
    int fd_;
};

struct Pipe {
    Fd read;
    Fd write;
};

void OpenPipe(Pipe& pipe) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        throw StartError(std::string("cannot create a pipe: ") + std::strerror(errno));
    pipe.read.Reset(fds[0]);
    pipe.write.Reset(fds[1]);
}

bool IsExecutableFile(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

std::optional<std::string> FindProgram(const std::string& program) {
    if (program.find('/') != std::string::npos) {
        if (IsExecutableFile(program)) return program;
        return std::nullopt;
    }
    const std::string path = Environment::Variable("PATH").value_or("/usr/bin:/bin");
    std::string_view rest = path;
    while (!rest.empty()) {
        const std::size_t colon = rest.find(':');
        const std::string_view folder = rest.substr(0, colon);
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        if (folder.empty()) continue;
        std::string candidate = std::string(folder) + "/" + program;
        if (IsExecutableFile(candidate)) return candidate;
    }
    return std::nullopt;
}

// Parent of every process, read from /proc/N/stat ("N (name) state parent ...").
std::map<pid_t, pid_t> ParentsOfAllProcesses() {
    std::map<pid_t, pid_t> parents;
    DIR* proc = opendir("/proc");
    if (!proc) return parents;
    while (const dirent* entry = readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (*end != '\0' || pid <= 0) continue;
        // The start of the line is enough: the name has at most 16 bytes, and the fields after
        // it are numbers, so the last ')' read ends it. Plain reads: a file stream would bring
        // the C++ locales into the program, and with them a good part of every start-up.
        const std::string path = std::string("/proc/") + entry->d_name + "/stat";
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        char buffer[256];
        ssize_t got;
        do got = read(fd, buffer, sizeof buffer - 1);
        while (got < 0 && errno == EINTR);
        close(fd);
        if (got <= 0) continue;
        buffer[got] = '\0';
        const std::string_view stat(buffer, static_cast<std::size_t>(got));
        const std::size_t nameEnd = stat.rfind(')');
        if (nameEnd == std::string::npos) continue;
        char state = 0;
        long parent = 0;
        if (std::sscanf(buffer + nameEnd + 1, " %c %ld", &state, &parent) == 2)
            parents[static_cast<pid_t>(pid)] = static_cast<pid_t>(parent);
    }
    closedir(proc);
    return parents;
}

// Kills the child's process group (every process it started that stayed in it) and every
// descendant that left the group; failures are ignored.
void KillTree(pid_t child) {
    const std::map<pid_t, pid_t> parents = ParentsOfAllProcesses();
    std::vector<pid_t> tree{child};
    for (std::size_t i = 0; i < tree.size(); ++i) {
        for (const auto& [pid, parent] : parents) {
            if (parent == tree[i]) tree.push_back(pid);
        }
    }
    ::kill(-child, SIGKILL);
    for (const pid_t pid : tree) ::kill(pid, SIGKILL);
}

int ExitCodeOf(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return 0;
}

// A write to a child that stopped reading must fail with EPIPE rather than end this process.
class SigpipeBlocked {
  public:
    SigpipeBlocked() {
        sigemptyset(&pipe_);
        sigaddset(&pipe_, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe_, &previous_);
    }
    ~SigpipeBlocked() {
        const timespec now{};
        while (sigtimedwait(&pipe_, nullptr, &now) > 0) {
        }
        pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    }
    SigpipeBlocked(const SigpipeBlocked&) = delete;
    SigpipeBlocked& operator=(const SigpipeBlocked&) = delete;

  private:
    sigset_t pipe_;
    sigset_t previous_;
};

// Starts the child in a process group of its own; its end of each pipe becomes 0, 1 and 2.
pid_t Start(const std::string& path, const std::string& program, const std::vector<std::string>& arguments,
            Pipe& in, Pipe& out, Pipe& err) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    Pipe execFailure;
    OpenPipe(execFailure);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) throw StartError("cannot start " + program + ": " + std::strerror(errno));
    if (pid == 0) {
        // Only async-signal-safe calls from here to exec.
        setpgid(0, 0);
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) _exit(127);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        signal(SIGPIPE, SIG_DFL);
        if (dup2(in.read.Get(), 0) >= 0 && dup2(out.write.Get(), 1) >= 0 && dup2(err.write.Get(), 2) >= 0)
            execve(path.c_str(), argv.data(), environ);
        const int error = errno;
        [[maybe_unused]] const ssize_t written = write(execFailure.write.Get(), &error, sizeof error);
        _exit(127);
    }
    setpgid(pid, pid);  // also here, so that the group exists before anything may kill it
    execFailure.write.Close();
    int error = 0;
    ssize_t got;
    do {
        got = read(execFailure.read.Get(), &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    if (got > 0) {
        int status;
        waitpid(pid, &status, 0);
        throw StartError("cannot start " + program + ": " + std::strerror(error));
    }
    in.read.Close();
    out.write.Close();
    err.write.Close();
    return pid;
}

// Feeds standard input and drains both output streams until they end; false on time-out or
// an I/O failure.
bool Exchange(Fd& in, std::string_view input, Fd& out, Fd& err, std::string& output,
              Clock::time_point deadline) {
    for (Fd* fd : {&in, &out, &err}) {
        if (fd->IsOpen()) fcntl(fd->Get(), F_SETFL, fcntl(fd->Get(), F_GETFL) | O_NONBLOCK);
    }
    if (input.empty()) in.Close();
    char buffer[16384];
    while (out.IsOpen() || err.IsOpen()) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return false;
        pollfd fds[3];
        nfds_t count = 0;
        for (Fd* fd : {&in, &out, &err}) {
            if (fd->IsOpen())
                fds[count++] = pollfd{fd->Get(), static_cast<short>(fd == &in ? POLLOUT : POLLIN), 0};
        }
        const int ready = poll(fds, count, static_cast<int>(left));
        if (ready < 0 && errno != EINTR) return false;
        for (nfds_t i = 0; ready > 0 && i < count; ++i) {
            if (fds[i].revents == 0) continue;
            if (fds[i].fd == in.Get()) {
                const ssize_t written = write(in.Get(), input.data(), input.size());
                if (written > 0) input.remove_prefix(static_cast<std::size_t>(written));
                // A child that closed its input gets no more of it; its output still counts.
                if (input.empty() || (written < 0 && errno != EAGAIN && errno != EINTR)) in.Close();
                continue;
            }
            Fd& stream = fds[i].fd == out.Get() ? out : err;
            const ssize_t got = read(stream.Get(), buffer, sizeof buffer);
            if (got == 0) {
                stream.Close();
            } else if (got < 0) {
                if (errno != EAGAIN && errno != EINTR) return false;
            } else if (&stream == &out) {
                if (output.size() + static_cast<std::size_t>(got) > MaxOutputBytes) return false;
                output.append(buffer, static_cast<std::size_t>(got));
            }
        }
    }
    return true;
}

// Waits for the child's exit until the deadline; its status, or none.
std::optional<int> WaitForExit(pid_t pid, Clock::time_point deadline) {
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
        int status;
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) return status;
        if (done < 0 && errno != EINTR) return std::nullopt;
        if (Clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(20));
    }
}

}  // namespace

Completion Run(const std::string& program, const std::vector<std::string>& arguments, std::string_view input,
               std::chrono::milliseconds limit) {
    const Clock::time_point deadline = Clock::now() + limit;
    const std::optional<std::string> path = FindProgram(program);
    if (!path) throw StartError("cannot start " + program + ": not found on the search path");
    Pipe in, out, err;
    OpenPipe(in);
    OpenPipe(out);
    OpenPipe(err);
    const SigpipeBlocked sigpipeBlocked;
    const pid_t pid = Start(*path, program, arguments, in, out, err);
    Completion completion;
    std::optional<int> status;
    if (Exchange(in.write, input, out.read, err.read, completion.output, deadline))
        status = WaitForExit(pid, deadline);
    if (!status) {
        KillTree(pid);
        int killed;
        while (waitpid(pid, &killed, 0) < 0 && errno == EINTR) {
        }
        return Completion{};
    }
    completion.finished = true;
    completion.exitCode = ExitCodeOf(*status);
    return completion;
}

}  // namespace Korvane::Cli::Platform::ChildProcess
