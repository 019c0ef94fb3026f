#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>

#include "Korvane.Cli/json/Json.h"
#include "Korvane.Cli/platform/Console.h"
#include "Korvane.Cli/platform/Unicode.h"

namespace Korvane::Cli::Json {

namespace {

constexpr char Hex[] = "0123456789ABCDEF";

void AppendUnicodeEscape(std::string& out, unsigned unit) {
    const char escape[6] = {
        '\\', 'u', Hex[(unit >> 12) & 0xF], Hex[(unit >> 8) & 0xF], Hex[(unit >> 4) & 0xF], Hex[unit & 0xF]};
    out.append(escape, 6);
}

// Which ASCII bytes need an escape: 0 none, 'u' \uXXXX, otherwise the short-escape letter.
constexpr auto MakeEscapeTable() {
    struct Table {
        char entries[128] = {};
    } table;
    for (int c = 0; c < 0x20; ++c) table.entries[c] = 'u';
    table.entries['\b'] = 'b';
    table.entries['\t'] = 't';
    table.entries['\n'] = 'n';
    table.entries['\f'] = 'f';
    table.entries['\r'] = 'r';
    table.entries['\\'] = '\\';
    for (char c : {'"', '&', '\'', '+', '<', '>', '`', '\x7F'}) table.entries[static_cast<int>(c)] = 'u';
    return table;
}
constexpr auto EscapeTable = MakeEscapeTable();

// Whether any of the eight bytes needs an escape (by the table above), tested all at once.
bool NeedsEscape(std::uint64_t word) {
    constexpr std::uint64_t ones = 0x0101010101010101, highs = 0x8080808080808080;
    const auto hasByte = [&](char c) {
        const std::uint64_t v = word ^ (ones * static_cast<unsigned char>(c));
        return (v - ones) & ~v & highs;
    };
    const std::uint64_t below20 = (word - ones * 0x20) & ~word & highs;
    return ((word & highs) | below20 | hasByte('"') | hasByte('\\') | hasByte('&') | hasByte('\'') |
            hasByte('+') | hasByte('<') | hasByte('>') | hasByte('`') | hasByte('\x7F')) != 0;
}

// Where the run of bytes that need no escape, from `pos` on, ends.
std::size_t PlainRunEnd(std::string_view text, std::size_t pos) {
    for (std::uint64_t word; text.size() - pos >= 8; pos += 8) {
        std::memcpy(&word, text.data() + pos, 8);
        if (NeedsEscape(word)) break;
    }
    while (pos < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[pos]);
        if (c >= 0x80 || EscapeTable.entries[c] != 0) break;
        ++pos;
    }
    return pos;
}

// A line end and the indentation of every level a parsed document can reach, so that a line
// break is one append.
constexpr auto LineBreak = [] {
    std::array<char, Platform::NewLine.size() + 2 * MaxDepth> text{};
    std::fill(std::copy(Platform::NewLine.begin(), Platform::NewLine.end(), text.begin()), text.end(), ' ');
    return text;
}();

// Output of at least this size is handed to the sink of a chunked write.
constexpr std::size_t ChunkSize = 64 * 1024;
using Flush = std::function<void(std::string_view)>;

// What may follow a number or a literal in a valid document.
bool IsTokenEnd(char c) {
    return c == ',' || c == ']' || c == '}' || c == ':' || c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

void FlushIfFull(std::string& out, const Flush* flush) {
    if (flush != nullptr && out.size() >= ChunkSize) {
        (*flush)(out);
        out.clear();
    }
}

void AppendLineBreak(std::string& out, int level) {
    const std::size_t indent = static_cast<std::size_t>(level) * 2;
    if (Platform::NewLine.size() + indent <= LineBreak.size()) {
        out.append(LineBreak.data(), Platform::NewLine.size() + indent);
    } else {
        out.append(Platform::NewLine);
        out.append(indent, ' ');
    }
}

void WriteValue(std::string& out, const Value& value, bool indented, int depth, const Flush* flush) {
    const auto flushIfFull = [&] { FlushIfFull(out, flush); };
    const auto newline = [&](int level) { AppendLineBreak(out, level); };
    switch (value.GetKind()) {
        case Kind::Null:
            out += "null";
            return;
        case Kind::Boolean:
            out += value.AsBool() ? "true" : "false";
            return;
        case Kind::Number:
            out += value.Text();
            return;
        case Kind::String:
            WriteString(out, value.Text());
            return;
        case Kind::Array: {
            out.push_back('[');
            bool first = true;
            for (const Value& item : value.Items()) {
                if (!first) out.push_back(',');
                first = false;
                if (indented) newline(depth + 1);
                WriteValue(out, item, indented, depth + 1, flush);
                flushIfFull();
            }
            if (indented && !first) newline(depth);
            out.push_back(']');
            return;
        }
        case Kind::Object: {
            out.push_back('{');
            bool first = true;
            for (const auto& [name, member] : value.Members()) {
                if (!first) out.push_back(',');
                first = false;
                if (indented) newline(depth + 1);
                WriteString(out, name);
                out += indented ? ": " : ":";
                WriteValue(out, member, indented, depth + 1, flush);
                flushIfFull();
            }
            if (indented && !first) newline(depth);
            out.push_back('}');
            return;
        }
    }
}

}  // namespace

void WriteString(std::string& out, std::string_view text) {
    out.push_back('"');
    std::size_t pos = 0;
    while (pos < text.size()) {
        // Copy the longest run that needs no escape in one go.
        const std::size_t run = PlainRunEnd(text, pos);
        out.append(text.data() + pos, run - pos);
        pos = run;
        if (pos == text.size()) break;
        const unsigned char c = static_cast<unsigned char>(text[pos]);
        if (c < 0x80) {
            const char kind = EscapeTable.entries[c];
            if (kind == 'u') {
                AppendUnicodeEscape(out, c);
            } else {
                out.push_back('\\');
                out.push_back(kind);
            }
            ++pos;
            continue;
        }
        const char32_t cp = Platform::Unicode::DecodeUtf8(text, pos);
        if (cp >= 0x10000) {
            const char32_t v = cp - 0x10000;
            AppendUnicodeEscape(out, 0xD800 + (v >> 10));
            AppendUnicodeEscape(out, 0xDC00 + (v & 0x3FF));
        } else {
            AppendUnicodeEscape(out, cp);
        }
    }
    out.push_back('"');
}

void Write(std::string& out, const Value& value, bool indented) {
    WriteValue(out, value, indented, 0, nullptr);
}

std::string ToIndented(const Value& value) {
    std::string out;
    Write(out, value, true);
    return out;
}

std::string ToCompact(const Value& value) {
    std::string out;
    Write(out, value, false);
    return out;
}

void WriteValid(std::string_view text, bool indented, const std::function<void(std::string_view)>& sink) {
    std::string out;
    out.reserve(ChunkSize * 2);
    const char* p = text.data();
    const char* const end = p + text.size();
    const auto skipSpace = [&] {
        while (p != end && (*p == ' ' || *p == '\n' || *p == '\r' || *p == '\t')) ++p;
    };
    int depth = 0;
    for (skipSpace(); p != end; skipSpace()) {
        const char c = *p;
        if (c == '{' || c == '[') {
            const char close = c == '{' ? '}' : ']';
            ++p;
            skipSpace();
            out.push_back(c);
            if (*p == close) {
                out.push_back(close);
                ++p;
            } else if (++depth, indented) {
                AppendLineBreak(out, depth);
            }
        } else if (c == '}' || c == ']') {
            if (indented) AppendLineBreak(out, --depth);
            out.push_back(c);
            ++p;
            FlushIfFull(out, &sink);
        } else if (c == ',') {
            out.push_back(',');
            if (indented) AppendLineBreak(out, depth);
            ++p;
            FlushIfFull(out, &sink);
        } else if (c == ':') {
            out += indented ? ": " : ":";
            ++p;
        } else if (c == '"') {
            // The closing quote is the first one after an even number of backslashes.
            const char* close = p;
            for (;;) {
                close = static_cast<const char*>(
                    std::memchr(close + 1, '"', static_cast<std::size_t>(end - close - 1)));
                std::size_t backslashes = 0;
                while (close - backslashes - 1 > p && *(close - backslashes - 1) == '\\') ++backslashes;
                if (backslashes % 2 == 0) break;
            }
            const bool escaped = std::memchr(p + 1, '\\', static_cast<std::size_t>(close - p - 1)) != nullptr;
            const std::string_view token(p, static_cast<std::size_t>(close + 1 - p));
            // Escapes are decoded by the reader, so that both writers print the same characters.
            if (escaped)
                WriteString(out, Parse(token).Text());
            else
                WriteString(out, token.substr(1, token.size() - 2));
            p = close + 1;
        } else {
            // A number, true, false or null, copied as written.
            const char* tokenEnd = p;
            while (tokenEnd != end && !IsTokenEnd(*tokenEnd)) ++tokenEnd;
            out.append(p, tokenEnd);
            p = tokenEnd;
        }
    }
    if (!out.empty()) sink(out);
}

void Write(const Value& value, bool indented, const std::function<void(std::string_view)>& sink) {
    std::string out;
    out.reserve(ChunkSize * 2);
    WriteValue(out, value, indented, 0, &sink);
    if (!out.empty()) sink(out);
}

}  // namespace Korvane::Cli::Json
