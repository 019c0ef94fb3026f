#include "Korvane.Cli/platform/Console.h"

#include <cstdlib>
#include <stdexcept>
#include <string>

#include "Korvane.Cli/platform/ConsoleInput.h"
#include "Korvane.Cli/platform/Unicode.h"
#include "Korvane.Cli/platform/VisibleText.h"

namespace Korvane::Cli::Platform {

namespace {
constexpr std::size_t FlushThreshold = 64 * 1024;
}  // namespace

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
    // Emptied after a failed write too, so that dropped output does not pile up in memory.
    buffer_.clear();
}

namespace Console {

namespace {
// Never destroyed, so that the flush at exit (and output from other objects' destructors)
// never meets a stream that is gone.
struct Streams {
    OutputStream out{1};
    OutputStream err{2};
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

void AppendBoundedInput(std::string& text, std::string_view piece, std::size_t maxBytes) {
    if (piece.size() > maxBytes - text.size())
        throw std::runtime_error("Cannot read standard input: more than " + std::to_string(maxBytes) +
                                 " bytes");
    text.append(piece);
}

RawInputScope::~RawInputScope() {
    if (active_) RestoreInputMode();
}

namespace Bytes {

namespace {

// The next byte when one follows quickly, else -1.
int ReadFollowing() {
    return Follows() ? Read() : -1;
}

// Consumes the rest of "ESC [ ..." (parameters up to a final byte) or "ESC O x".
void SkipSequence(int introducer) {
    int c = ReadFollowing();
    if (introducer == 'O' || c < 0) return;
    if (c == '[') {  // the Linux console's function keys: ESC [ [ A
        ReadFollowing();
        return;
    }
    for (int count = 0; c >= 0 && !(c >= 0x40 && c <= 0x7E) && count < 32; ++count) c = ReadFollowing();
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
            const int next = Read();
            if (next < 0) break;
            bytes.push_back(static_cast<char>(next));
        }
        std::size_t pos = 0;
        key.Character = Unicode::DecodeUtf8(bytes, pos);
    }
    return key;
}

}  // namespace

std::optional<KeyPress> ReadKey() {
    int lead = Read();
    if (lead < 0) return std::nullopt;
    if (lead == 0x1B) {
        const int next = ReadFollowing();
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

}  // namespace Bytes

}  // namespace Console

}  // namespace Korvane::Cli::Platform
