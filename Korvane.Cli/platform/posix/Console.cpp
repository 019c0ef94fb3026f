#include "Korvane.Cli/platform/Console.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "Korvane.Cli/platform/ConsoleInput.h"

namespace Korvane::Cli::Platform {

void OutputStream::WriteAll(const char* data, std::size_t size) {
    while (size > 0 && error_ == 0) {
        const ssize_t written = ::write(fd_, data, size);
        if (written < 0) {
            if (errno != EINTR) error_ = errno;
            continue;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

namespace Console {

namespace {

[[noreturn]] void ThrowReadError() {
    throw std::runtime_error(std::string("Cannot read standard input: ") + std::strerror(errno));
}

}  // namespace

bool IsInputRedirected() {
    return !::isatty(STDIN_FILENO);
}
bool IsOutputRedirected() {
    return !::isatty(STDOUT_FILENO);
}
bool IsErrorRedirected() {
    return !::isatty(STDERR_FILENO);
}

std::optional<int> TerminalWidth() {
    if (IsOutputRedirected()) return std::nullopt;
    winsize size{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) return std::nullopt;
    return static_cast<int>(size.ws_col);
}

std::optional<std::string> ReadLine() {
    FlushAll();
    std::string line;
    bool any = false;
    char c;
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, &c, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        any = true;
        if (c == '\n') {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            return line;
        }
        line.push_back(c);
    }
    if (!any) return std::nullopt;
    return line;
}

std::string ReadToEnd(std::size_t maxBytes) {
    std::string text;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            ThrowReadError();
        }
        if (n == 0) break;
        AppendBoundedInput(text, std::string_view(buffer, static_cast<std::size_t>(n)), maxBytes);
    }
    return text;
}

namespace {

// The terminal settings a live RawInputScope replaced.
termios savedMode;
std::atomic<bool> modeSaved{false};

// How long the rest of an escape sequence may take to arrive.
constexpr int SequenceWaitMilliseconds = 50;

}  // namespace

RawInputScope::RawInputScope() {
    termios mode;
    if (modeSaved.load() || ::tcgetattr(STDIN_FILENO, &mode) != 0) return;
    savedMode = mode;
    mode.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | ISIG | IEXTEN);
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 0;
    modeSaved.store(true);
    if (::tcsetattr(STDIN_FILENO, TCSANOW, &mode) != 0) {
        modeSaved.store(false);
        return;
    }
    active_ = true;
}

void RestoreInputMode() {
    if (modeSaved.exchange(false)) ::tcsetattr(STDIN_FILENO, TCSANOW, &savedMode);
}

std::optional<KeyPress> ReadKey() {
    FlushAll();
    return Bytes::ReadKey();
}

int Bytes::Read() {
    for (;;) {
        unsigned char c;
        const ssize_t n = ::read(STDIN_FILENO, &c, 1);
        if (n == 1) return c;
        if (n == 0) return -1;
        if (errno != EINTR) ThrowReadError();
    }
}

bool Bytes::Follows() {
    pollfd input{STDIN_FILENO, POLLIN, 0};
    int ready;
    do {
        ready = ::poll(&input, 1, SequenceWaitMilliseconds);
    } while (ready < 0 && errno == EINTR);
    return ready > 0;
}

}  // namespace Console

}  // namespace Korvane::Cli::Platform
