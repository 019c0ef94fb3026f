#pragma once

#include <optional>
#include <string>
#include <string_view>

// The standard streams. Output goes through one buffer per stream, written out in large
// blocks and flushed before the process ends (and before reading from the terminal).
namespace Korvane::Cli::Platform {

// The platform line end ("\r\n" on Windows).
#ifdef _WIN32
inline constexpr std::string_view NewLine = "\r\n";
#else
inline constexpr std::string_view NewLine = "\n";
#endif

class OutputStream {
public:
    explicit OutputStream(int fd) : fd_(fd) {}
    OutputStream(const OutputStream&) = delete;
    OutputStream& operator=(const OutputStream&) = delete;
    ~OutputStream() { Flush(); }

    void Write(std::string_view text);
    // Writes the text and the platform line end.
    void WriteLine(std::string_view text = {});
    OutputStream& operator<<(std::string_view text) {
        Write(text);
        return *this;
    }
    void Flush();

private:
    int fd_;
    std::string buffer_;
};

namespace Console {

OutputStream& Out();
OutputStream& Err();
// Flushes both output streams (also done at exit).
void FlushAll();

bool IsInputRedirected();
bool IsOutputRedirected();
bool IsErrorRedirected();

// The width of the terminal on standard output in columns, or none when stdout is not a
// terminal or the terminal reports no width.
std::optional<int> TerminalWidth();

// One line from standard input without its line end; none at end of input.
std::optional<std::string> ReadLine();
// All of standard input; throws std::runtime_error when it cannot be read.
std::string ReadToEnd();

}  // namespace Console

}  // namespace Korvane::Cli::Platform
