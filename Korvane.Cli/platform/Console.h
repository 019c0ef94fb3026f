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
    // `fd`: 1 for standard output, 2 for standard error (on Windows the standard handle it
    // stands for).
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
    // What `other` holds is written out before this stream writes anything, so that two streams
    // on one terminal or pipe show their text in the order the program wrote it.
    void FlushFirst(OutputStream& other) { flushFirst_ = &other; }
    // The error number of the first write that failed (a full disk, a closed pipe when
    // SIGPIPE is ignored), or 0. Output after a failure is dropped.
    int WriteError() const { return error_; }

  private:
    void WriteAll(const char* data, std::size_t size);

    int fd_;
    int error_ = 0;
    std::string buffer_;
    OutputStream* flushFirst_ = nullptr;
};

namespace Console {

OutputStream& Out();
OutputStream& Err();
// Flushes both output streams (also done at exit).
void FlushAll();

bool IsInputRedirected();
bool IsOutputRedirected();
bool IsErrorRedirected();

// Text from outside (a response body, a file's content or name, a token of the command line)
// as standard error may show it: with visible escapes for its control characters when
// standard error is a terminal, its line breaks kept; unchanged when it goes to a file or pipe.
std::string ErrorText(std::string_view text);
// The same for standard output.
std::string OutputText(std::string_view text);

// The width of the terminal on standard output in columns, or none when stdout is not a
// terminal or the terminal reports no width.
std::optional<int> TerminalWidth();

// One line from standard input without its line end; none at end of input.
std::optional<std::string> ReadLine();
// All of standard input; throws std::runtime_error when it cannot be read or holds more than
// `maxBytes`, before more than that is kept.
std::string ReadToEnd(std::size_t maxBytes);

// One key pressed at the terminal, as ReadKey reports it.
struct KeyPress {
    char32_t Character = 0;    // the character the key produces (control characters included)
    bool Enter = false;        // Enter or Return
    bool Backspace = false;    // Backspace (DEL or Ctrl+H)
    bool CKey = false;         // the C key, whatever the modifiers ("c", "C", Ctrl+C)
    bool Control = false;      // Control was held (the key produced a control character)
    bool NoCharacter = false;  // arrows, function keys and the like: Character is 0
};

// While it lives, standard input (when it is a terminal) delivers keys one at a time
// without echo, and Ctrl+C arrives as a key instead of an interrupt. The previous terminal
// settings return when it goes away, also when reading failed; a scope made while another
// is alive changes nothing.
class RawInputScope {
  public:
    RawInputScope();
    ~RawInputScope();
    RawInputScope(const RawInputScope&) = delete;
    RawInputScope& operator=(const RawInputScope&) = delete;

  private:
    bool active_ = false;
};

// Reads one key from standard input, after flushing both output streams; none at end of
// input. The escape sequence of an arrow or function key is consumed whole and reported as
// one key without a character; Escape alone is the character U+001B. Throws
// std::runtime_error when standard input cannot be read.
std::optional<KeyPress> ReadKey();

// Puts back the terminal settings that a live RawInputScope replaced, for an exit that does
// not unwind (the forced end after an interrupt).
void RestoreInputMode();

}  // namespace Console

}  // namespace Korvane::Cli::Platform
