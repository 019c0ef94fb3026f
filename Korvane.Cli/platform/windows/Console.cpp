#include "Korvane.Cli/platform/Console.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <stdexcept>

#include "Korvane.Cli/platform/ConsoleInput.h"
#include "Korvane.Cli/platform/windows/ErrorNumbers.h"
#include "Korvane.Cli/platform/windows/WideText.h"

namespace Korvane::Cli::Platform {

namespace {

HANDLE StandardHandle(int fd) {
    return GetStdHandle(fd == 0 ? STD_INPUT_HANDLE : fd == 1 ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
}

bool IsConsole(HANDLE handle) {
    DWORD mode;
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

// What an output stream goes to. A file or pipe gets the UTF-8 bytes as they are; a console
// gets the text through its wide-character call, so that it shows whatever the code page.
struct Sink {
    HANDLE handle = nullptr;
    bool console = false;
    // The console interprets escape sequences (colours); where it does not, they are left out.
    bool sequences = false;
    // The first bytes of a character whose rest comes with the next write.
    std::string pending;
};

Sink Probe(int fd) {
    Sink sink;
    sink.handle = StandardHandle(fd);
    DWORD mode = 0;
    sink.console = IsConsole(sink.handle) && GetConsoleMode(sink.handle, &mode);
    sink.sequences =
        sink.console && ((mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0 ||
                         SetConsoleMode(sink.handle, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0);
    return sink;
}

// Never destroyed, as the streams are not: the flush at exit comes after the destructors of
// objects made later than the streams.
Sink& SinkOf(int fd) {
    static Sink* const sinks = new Sink[2]{Probe(1), Probe(2)};
    return sinks[fd == 2 ? 1 : 0];
}

// How many bytes at the end of `text` start a character that is not complete yet.
std::size_t IncompleteTail(std::string_view text) {
    for (std::size_t back = 1; back <= std::min<std::size_t>(3, text.size()); ++back) {
        const auto c = static_cast<unsigned char>(text[text.size() - back]);
        if ((c & 0xC0) == 0x80) continue;
        const std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        return length > back ? back : 0;
    }
    return 0;
}

// The text without its escape sequences ("ESC [ ... final"), for a console that would show them.
std::string WithoutSequences(std::string_view text) {
    std::string plain;
    plain.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\x1B' || i + 1 >= text.size() || text[i + 1] != '[') {
            plain.push_back(text[i]);
            continue;
        }
        i += 2;
        while (i < text.size() && !(text[i] >= 0x40 && text[i] <= 0x7E)) ++i;
    }
    return plain;
}

// 0, or the error number when the console refused the text.
int WriteToConsole(Sink& sink, std::string_view data) {
    sink.pending.append(data);
    const std::size_t keep = IncompleteTail(sink.pending);
    const std::string_view whole = std::string_view(sink.pending).substr(0, sink.pending.size() - keep);
    const std::wstring text =
        WideText::FromUtf8(sink.sequences ? std::string(whole) : WithoutSequences(whole));
    sink.pending.erase(0, whole.size());
    // In parts: older consoles refuse a single call of much more than 64 KiB.
    constexpr std::size_t Part = 8192;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t count = std::min(Part, text.size() - at);
        // A character of two units is not split between calls.
        if (count < text.size() - at && text[at + count - 1] >= 0xD800 && text[at + count - 1] <= 0xDBFF)
            --count;
        DWORD written = 0;
        if (!WriteConsoleW(sink.handle, text.data() + at, static_cast<DWORD>(count), &written, nullptr))
            return LastErrorNumber();
        if (written == 0) return EIO;
        at += written;
    }
    return 0;
}

int WriteToFile(HANDLE handle, const char* data, std::size_t size) {
    while (size > 0) {
        const DWORD part = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
        DWORD written = 0;
        if (!WriteFile(handle, data, part, &written, nullptr)) return LastErrorNumber();
        if (written == 0) return EIO;
        data += written;
        size -= written;
    }
    return 0;
}

}  // namespace

void OutputStream::WriteAll(const char* data, std::size_t size) {
    if (error_ != 0 || size == 0) return;
    Sink& sink = SinkOf(fd_);
    if (sink.handle == nullptr || sink.handle == INVALID_HANDLE_VALUE) {
        error_ = EBADF;
        return;
    }
    error_ = sink.console ? WriteToConsole(sink, std::string_view(data, size))
                          : WriteToFile(sink.handle, data, size);
}

namespace Console {

bool IsInputRedirected() {
    return !IsConsole(StandardHandle(0));
}
bool IsOutputRedirected() {
    return !IsConsole(StandardHandle(1));
}
bool IsErrorRedirected() {
    return !IsConsole(StandardHandle(2));
}

std::optional<int> TerminalWidth() {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(StandardHandle(1), &info)) return std::nullopt;
    const int width = info.srWindow.Right - info.srWindow.Left + 1;
    if (width <= 0) return std::nullopt;
    return width;
}

namespace {

[[noreturn]] void ThrowReadError() {
    throw std::runtime_error(std::string("Cannot read standard input: ") + std::strerror(LastErrorNumber()));
}

// The most a line typed at the console may hold; the console's own line editor takes far less.
constexpr std::size_t MaxConsoleLineUnits = 1 << 20;

// One line typed at the console with "\n" for its line end, as a terminal gives it; none at the
// end of input (Ctrl+Z at the start of a line) or when reading failed (Ctrl+C aborts a read).
std::optional<std::string> ConsoleLine() {
    const HANDLE input = StandardHandle(0);
    std::wstring line;
    wchar_t buffer[1024];
    while (line.empty() || line.back() != L'\n') {
        DWORD read = 0;
        if (!ReadConsoleW(input, buffer, static_cast<DWORD>(std::size(buffer)), &read, nullptr) || read == 0)
            break;
        line.append(buffer, read);
        if (line.size() > MaxConsoleLineUnits)
            throw std::runtime_error("Cannot read standard input: a line longer than " +
                                     std::to_string(MaxConsoleLineUnits) + " characters");
    }
    if (line.empty() || line.front() == L'\x1A') return std::nullopt;
    if (line.size() >= 2 && line.ends_with(L"\r\n")) line.erase(line.size() - 2, 1);
    return WideText::ToUtf8(line);
}

}  // namespace

std::optional<std::string> ReadLine() {
    FlushAll();
    if (!IsInputRedirected()) {
        std::optional<std::string> line = ConsoleLine();
        if (line && line->ends_with('\n')) line->pop_back();
        return line;
    }
    std::string line;
    bool any = false;
    for (int c; (c = Bytes::Read()) >= 0;) {
        any = true;
        if (c == '\n') {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            return line;
        }
        line.push_back(static_cast<char>(c));
    }
    if (!any) return std::nullopt;
    return line;
}

std::string ReadToEnd(std::size_t maxBytes) {
    std::string text;
    if (!IsInputRedirected()) {
        while (const std::optional<std::string> line = ConsoleLine())
            AppendBoundedInput(text, *line, maxBytes);
        return text;
    }
    const HANDLE input = StandardHandle(0);
    char buffer[65536];
    for (;;) {
        DWORD read = 0;
        if (!ReadFile(input, buffer, sizeof buffer, &read, nullptr)) {
            // The writing end of a pipe closed: the end of input.
            if (GetLastError() == ERROR_BROKEN_PIPE) break;
            ThrowReadError();
        }
        if (read == 0) break;
        AppendBoundedInput(text, std::string_view(buffer, read), maxBytes);
    }
    return text;
}

namespace {

// The console input mode a live RawInputScope replaced.
DWORD savedMode = 0;
std::atomic<bool> modeSaved{false};

// How long the rest of an escape sequence may take to arrive through a pipe.
constexpr DWORD SequenceWaitMilliseconds = 50;

bool IsModifierOnly(WORD key) {
    switch (key) {
        case VK_SHIFT:
        case VK_CONTROL:
        case VK_MENU:
        case VK_CAPITAL:
        case VK_NUMLOCK:
        case VK_SCROLL:
        case VK_LWIN:
        case VK_RWIN:
            return true;
        default:
            return false;
    }
}

// The next key pressed (not released) at the console.
KEY_EVENT_RECORD NextKeyDown(HANDLE input) {
    for (;;) {
        INPUT_RECORD record;
        DWORD read = 0;
        if (!ReadConsoleInputW(input, &record, 1, &read)) ThrowReadError();
        if (read == 1 && record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown &&
            !IsModifierOnly(record.Event.KeyEvent.wVirtualKeyCode))
            return record.Event.KeyEvent;
    }
}

// A key from the console's input records, as the byte decoding reports the same key.
KeyPress ConsoleKey() {
    const HANDLE input = StandardHandle(0);
    const KEY_EVENT_RECORD event = NextKeyDown(input);
    KeyPress key;
    char32_t c = event.uChar.UnicodeChar;
    if (c >= 0xD800 && c <= 0xDBFF) {
        const char32_t low = NextKeyDown(input).uChar.UnicodeChar;
        c = low >= 0xDC00 && low <= 0xDFFF ? 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00) : 0xFFFD;
    }
    if (event.wVirtualKeyCode == VK_RETURN) {
        key.Enter = true;
        key.Character = U'\r';
    } else if (event.wVirtualKeyCode == VK_BACK) {
        key.Backspace = true;
        key.Character = U'\b';
    } else if (c == 0) {
        key.NoCharacter = true;
    } else {
        key.Character = c;
        key.Control = c < 0x20 && c != U'\t' && c != 0x1B;
    }
    key.CKey = event.wVirtualKeyCode == 'C';
    return key;
}

}  // namespace

// Ctrl+C arrives as a key because processed input is off; the input records then carry key codes,
// not the escape sequences of virtual-terminal input.
RawInputScope::RawInputScope() {
    const HANDLE input = StandardHandle(0);
    DWORD mode;
    if (modeSaved.load() || !GetConsoleMode(input, &mode)) return;
    savedMode = mode;
    modeSaved.store(true);
    const DWORD raw = mode & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT |
                                                 ENABLE_PROCESSED_INPUT | ENABLE_VIRTUAL_TERMINAL_INPUT);
    if (!SetConsoleMode(input, raw)) {
        modeSaved.store(false);
        return;
    }
    active_ = true;
}

void RestoreInputMode() {
    if (modeSaved.exchange(false)) SetConsoleMode(StandardHandle(0), savedMode);
}

std::optional<KeyPress> ReadKey() {
    FlushAll();
    if (!IsInputRedirected()) return ConsoleKey();
    return Bytes::ReadKey();
}

int Bytes::Read() {
    unsigned char c;
    DWORD read = 0;
    if (!ReadFile(StandardHandle(0), &c, 1, &read, nullptr)) {
        if (GetLastError() == ERROR_BROKEN_PIPE) return -1;
        ThrowReadError();
    }
    return read == 1 ? c : -1;
}

bool Bytes::Follows() {
    const HANDLE input = StandardHandle(0);
    if (GetFileType(input) != FILE_TYPE_PIPE) return true;  // a file: what follows is there already
    for (DWORD waited = 0;; waited += 5) {
        DWORD available = 0;
        // A pipe that cannot be looked into (Wine's over a Unix pipe): a sequence comes in one
        // piece, so the rest is read; only a lone Escape then waits for the next byte.
        if (!PeekNamedPipe(input, nullptr, 0, nullptr, &available, nullptr)) return true;
        if (available > 0) return true;
        if (waited >= SequenceWaitMilliseconds) return false;
        Sleep(5);
    }
}

}  // namespace Console

}  // namespace Korvane::Cli::Platform
