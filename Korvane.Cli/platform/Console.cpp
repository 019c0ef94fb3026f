#include "Korvane.Cli/platform/Console.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace Korvane::Cli::Platform {

namespace {
constexpr std::size_t FlushThreshold = 64 * 1024;

void WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return;  // a closed pipe or full disk: nothing sensible is left to do with output
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}
}  // namespace

void OutputStream::Write(std::string_view text) {
    if (text.size() >= FlushThreshold) {
        Flush();
        WriteAll(fd_, text.data(), text.size());
        return;
    }
    buffer_.append(text);
    if (buffer_.size() >= FlushThreshold) Flush();
}

void OutputStream::WriteLine(std::string_view text) {
    Write(text);
    Write(NewLine);
}

void OutputStream::Flush() {
    if (buffer_.empty()) return;
    WriteAll(fd_, buffer_.data(), buffer_.size());
    buffer_.clear();
}

namespace Console {

namespace {
OutputStream& OutStream() {
    static OutputStream stream(STDOUT_FILENO);
    return stream;
}
OutputStream& ErrStream() {
    static OutputStream stream(STDERR_FILENO);
    return stream;
}
struct FlushAtExit {
    FlushAtExit() { std::atexit(FlushAll); }
};
}  // namespace

OutputStream& Out() {
    static FlushAtExit registered;
    return OutStream();
}

OutputStream& Err() {
    static FlushAtExit registered;
    return ErrStream();
}

void FlushAll() {
    OutStream().Flush();
    ErrStream().Flush();
}

bool IsInputRedirected() { return !::isatty(STDIN_FILENO); }
bool IsOutputRedirected() { return !::isatty(STDOUT_FILENO); }
bool IsErrorRedirected() { return !::isatty(STDERR_FILENO); }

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

std::string ReadToEnd() {
    std::string text;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error(std::string("Cannot read standard input: ") + std::strerror(errno));
        }
        if (n == 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
}

}  // namespace Console

}  // namespace Korvane::Cli::Platform
