#include "Korvane.Cli/platform/Console.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "Korvane.Cli/platform/Unicode.h"
#include "Korvane.Cli/platform/VisibleText.h"

namespace Korvane::Cli::Platform {

namespace {
constexpr std::size_t FlushThreshold = 64 * 1024;
}  // namespace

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

void OutputStream::Write(std::string_view text) {
    if (flushFirst_ != nullptr) flushFirst_->Flush();
    if (text.size() >= FlushThreshold) {
        Flush();
        WriteAll(text.data(), text.size());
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
    WriteAll(buffer_.data(), buffer_.size());
    buffer_.clear();
}

namespace Console {

namespace {
// Never destroyed, so that the flush at exit (and output from other objects' destructors)
// never meets a stream that is gone.
struct Streams {
    OutputStream out{STDOUT_FILENO};
    OutputStream err{STDERR_FILENO};
    Streams() {
        out.FlushFirst(err);
        err.FlushFirst(out);
    }
};
Streams& TheStreams() {
    static Streams& streams = *new Streams();
    return streams;
}
OutputStream& OutStream() {
    return TheStreams().out;
}
OutputStream& ErrStream() {
    return TheStreams().err;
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

bool IsInputRedirected() {
    return !::isatty(STDIN_FILENO);
}
bool IsOutputRedirected() {
    return !::isatty(STDOUT_FILENO);
}
bool IsErrorRedirected() {
    return !::isatty(STDERR_FILENO);
}

namespace {
std::string ForStream(std::string_view text, bool redirected) {
    return redirected ? std::string(text) : VisibleText(text, LineBreaks::Keep);
}
}  // namespace

std::string ErrorText(std::string_view text) {
    return ForStream(text, IsErrorRedirected());
}

std::string OutputText(std::string_view text) {
    return ForStream(text, IsOutputRedirected());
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
            throw std::runtime_error(std::string("Cannot read standard input: ") + std::strerror(errno));
        }
        if (n == 0) break;
        if (static_cast<std::size_t>(n) > maxBytes - text.size())
            throw std::runtime_error("Cannot read standard input: more than " + std::to_string(maxBytes) +
                                     " bytes");
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
}

namespace {

// The terminal settings a live RawInputScope replaced.
termios savedMode;
std::atomic<bool> modeSaved{false};

// How long the rest of an escape sequence may take to arrive: a terminal sends a sequence
// in one piece, so a lone Escape is known when nothing follows quickly.
constexpr int SequenceWaitMilliseconds = 50;

[[noreturn]] void ThrowReadError() {
    throw std::runtime_error(std::string("Cannot read standard input: ") + std::strerror(errno));
}

// The next byte of standard input, or -1 at end of input.
int ReadByte() {
    for (;;) {
        unsigned char c;
        const ssize_t n = ::read(STDIN_FILENO, &c, 1);
        if (n == 1) return c;
        if (n == 0) return -1;
        if (errno != EINTR) ThrowReadError();
    }
}

bool ByteWaiting() {
    pollfd input{STDIN_FILENO, POLLIN, 0};
    int ready;
    do {
        ready = ::poll(&input, 1, SequenceWaitMilliseconds);
    } while (ready < 0 && errno == EINTR);
    return ready > 0;
}

// The next byte when one follows quickly, else -1.
int ReadFollowingByte() {
    return ByteWaiting() ? ReadByte() : -1;
}

// Consumes the rest of "ESC [ ..." (parameters up to a final byte) or "ESC O x".
void SkipSequence(int introducer) {
    int c = ReadFollowingByte();
    if (introducer == 'O' || c < 0) return;
    if (c == '[') {  // the Linux console's function keys: ESC [ [ A
        ReadFollowingByte();
        return;
    }
    for (int count = 0; c >= 0 && !(c >= 0x40 && c <= 0x7E) && count < 32; ++count) c = ReadFollowingByte();
}

KeyPress KeyOf(int lead) {
    KeyPress key;
    if (lead == '\r' || lead == '\n') {
        key.Enter = true;
        key.Character = U'\r';
    } else if (lead == 0x7F || lead == 0x08) {
        key.Backspace = true;
        key.Character = U'\b';
    } else if (lead < 0x20 && lead != '\t' && lead != 0x1B) {
        key.Control = true;
        key.Character = static_cast<char32_t>(lead);
        key.CKey = lead == 0x03;
    } else if (lead < 0x80) {
        key.Character = static_cast<char32_t>(lead);
        key.CKey = lead == 'c' || lead == 'C';
    } else {
        const int length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        std::string bytes(1, static_cast<char>(lead));
        for (int k = 1; k < length; ++k) {
            const int next = ReadByte();
            if (next < 0) break;
            bytes.push_back(static_cast<char>(next));
        }
        std::size_t pos = 0;
        key.Character = Unicode::DecodeUtf8(bytes, pos);
    }
    return key;
}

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

RawInputScope::~RawInputScope() {
    if (active_) RestoreInputMode();
}

void RestoreInputMode() {
    if (modeSaved.exchange(false)) ::tcsetattr(STDIN_FILENO, TCSANOW, &savedMode);
}

std::optional<KeyPress> ReadKey() {
    FlushAll();
    int lead = ReadByte();
    if (lead < 0) return std::nullopt;
    if (lead == 0x1B) {
        const int next = ReadFollowingByte();
        if (next < 0) return KeyOf(lead);
        if (next == '[' || next == 'O') {
            SkipSequence(next);
            KeyPress key;
            key.NoCharacter = true;
            return key;
        }
        lead = next;  // Alt with a key: the key's own character
    }
    return KeyOf(lead);
}

}  // namespace Console

}  // namespace Korvane::Cli::Platform
