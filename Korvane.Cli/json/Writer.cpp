#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Korvane.Cli/json/Escapes.h"
#include "Korvane.Cli/json/Json.h"
#include "Korvane.Cli/platform/Console.h"
#include "Korvane.Cli/platform/Unicode.h"

namespace Korvane::Cli::Json {

namespace {

constexpr char Hex[] = "0123456789ABCDEF";

// Which ASCII bytes need an escape: 0 none, 'u' \uXXXX, otherwise the short-escape letter.
constexpr auto EscapeTable = [] {
    std::array<char, 128> entries{};
    for (int c = 0; c < 0x20; ++c) entries[c] = 'u';
    for (const char letter : {'b', 't', 'n', 'f', 'r', '\\'})
        entries[static_cast<unsigned char>(Escapes::ShortEscapes[static_cast<unsigned char>(letter)])] =
            letter;
    for (char c : {'"', '&', '\'', '+', '<', '>', '`', '\x7F'}) entries[static_cast<unsigned char>(c)] = 'u';
    return entries;
}();

bool NeedsAttention(unsigned char c) {
    return c >= 0x80 || EscapeTable[c] != 0;
}

using Flush = std::function<void(std::string_view)>;

// Output of at least this size is handed to the sink of a chunked write.
constexpr std::size_t ChunkSize = 64 * 1024;

// The output, written through raw pointers into a string kept at its full size: the bytes up
// to `at_` are the text. With a sink, a full block is handed on and the string reused; without
// one, the string is the caller's and keeps all.
class Output {
  public:
    // Appends to `target`.
    explicit Output(std::string& target) : text_(target) { Point(target.size()); }
    // Hands blocks to `flush`.
    explicit Output(const Flush& flush) : text_(own_), flush_(&flush) {
        text_.resize(2 * ChunkSize);
        Point(0);
    }
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;
    ~Output() { text_.resize(Used()); }

    // Room for `size` more bytes, at the answer; Commit says how far they were written.
    char* Room(std::size_t size) {
        if (static_cast<std::size_t>(limit_ - at_) < size) Grow(size);
        return at_;
    }
    void Commit(char* to) { at_ = to; }

    void Put(char c) {
        Room(1);
        *at_++ = c;
    }
    void Put(std::string_view text) {
        std::memcpy(Room(text.size()), text.data(), text.size());
        at_ += text.size();
    }
    void Put(const char* begin, const char* end) {
        Put(std::string_view(begin, static_cast<std::size_t>(end - begin)));
    }

    // Between tokens: hands a full block on.
    void FlushIfFull() {
        if (flush_ != nullptr && Used() >= ChunkSize) HandOn();
    }
    void Finish() {
        if (flush_ != nullptr && Used() != 0) HandOn();
    }

  private:
    std::string own_;
    std::string& text_;
    const Flush* flush_ = nullptr;
    char* at_ = nullptr;
    char* limit_ = nullptr;

    std::size_t Used() const { return static_cast<std::size_t>(at_ - text_.data()); }
    void Point(std::size_t used) {
        at_ = text_.data() + used;
        limit_ = text_.data() + text_.size();
    }
    void Grow(std::size_t size) {
        // The string's capacity grows geometrically; a step of its own keeps each call to a
        // writer on the caller's string from filling more than a little spare room.
        const std::size_t used = Used();
        text_.resize(used + std::max<std::size_t>(size, 1024));
        Point(used);
    }
    void HandOn() {
        (*flush_)(std::string_view(text_.data(), Used()));
        Point(0);
    }
};

#if defined(__SSE2__)
// The bytes to escape among sixteen, as a bit mask.
unsigned EscapeMask(__m128i bytes) {
    const auto same = [](__m128i bytes, char c) { return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(c)); };
    // Signed, the controls and every non-ASCII byte are below a blank.
    __m128i stops = _mm_cmplt_epi8(bytes, _mm_set1_epi8(0x20));
    // '&' and '\'' differ in the lowest bit only, '<' and '>' in the second.
    stops = _mm_or_si128(stops, same(_mm_and_si128(bytes, _mm_set1_epi8(~1)), '&'));
    stops = _mm_or_si128(stops, same(_mm_and_si128(bytes, _mm_set1_epi8(~2)), '<'));
    stops = _mm_or_si128(stops, _mm_or_si128(same(bytes, '"'), same(bytes, '\\')));
    stops = _mm_or_si128(stops, _mm_or_si128(same(bytes, '+'), same(bytes, '`')));
    stops = _mm_or_si128(stops, same(bytes, '\x7F'));
    return static_cast<unsigned>(_mm_movemask_epi8(stops));
}

// Copies the run of bytes that need no escape and answers where it ends. Sixteen bytes are
// tested and stored at a time; only those before the first stop count as written.
const char* CopyPlainRun(Output& out, const char* p, const char* end) {
    for (; end - p >= 16; p += 16) {
        char* at = out.Room(16);
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at), bytes);
        if (const unsigned mask = EscapeMask(bytes); mask != 0) {
            const int plain = __builtin_ctz(mask);
            out.Commit(at + plain);
            return p + plain;
        }
        out.Commit(at + 16);
    }
    const char* run = p;
    while (run != end && !NeedsAttention(static_cast<unsigned char>(*run))) ++run;
    out.Put(p, run);
    return run;
}
#else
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

// Copies the run of bytes that need no escape and answers where it ends.
const char* CopyPlainRun(Output& out, const char* p, const char* end) {
    const char* run = p;
    for (std::uint64_t word; end - run >= 8; run += 8) {
        std::memcpy(&word, run, 8);
        if (NeedsEscape(word)) break;
    }
    while (run != end && !NeedsAttention(static_cast<unsigned char>(*run))) ++run;
    out.Put(p, run);
    return run;
}
#endif

// A line end and the indentation of every level a parsed document can reach, so that a line
// break is one copy.
constexpr auto LineBreak = [] {
    std::array<char, Platform::NewLine.size() + 2 * MaxDepth> text{};
    std::fill(std::copy(Platform::NewLine.begin(), Platform::NewLine.end(), text.begin()), text.end(), ' ');
    return text;
}();

void PutLineBreak(Output& out, int level) {
    const std::size_t size = Platform::NewLine.size() + 2 * static_cast<std::size_t>(level);
    if (size <= 16) {  // the usual depths: a copy of a fixed size
        char* at = out.Room(16);
        std::memcpy(at, LineBreak.data(), 16);
        return out.Commit(at + size);
    }
    if (size <= LineBreak.size()) return out.Put(std::string_view(LineBreak.data(), size));
    // Deeper than any parsed document: a tree built in code.
    out.Put(Platform::NewLine);
    out.Put(std::string(size - Platform::NewLine.size(), ' '));
}

void PutUnicodeEscape(char* at, unsigned unit) {
    const char escape[6] = {
        '\\', 'u', Hex[(unit >> 12) & 0xF], Hex[(unit >> 8) & 0xF], Hex[(unit >> 4) & 0xF], Hex[unit & 0xF]};
    std::memcpy(at, escape, 6);
}

// What each ASCII character is written as inside a string, so that one is a fixed-size copy.
struct AsciiText {
    char text[6];
    unsigned char size;
};
constexpr auto AsciiTexts = [] {
    std::array<AsciiText, 128> texts{};
    for (unsigned c = 0; c < texts.size(); ++c) {
        AsciiText& entry = texts[c];
        const char kind = EscapeTable[c];
        if (kind == 0) {
            entry = {{static_cast<char>(c)}, 1};
        } else if (kind == 'u') {
            entry = {{'\\', 'u', '0', '0', Hex[c >> 4], Hex[c & 0xF]}, 6};
        } else {
            entry = {{'\\', kind}, 2};
        }
    }
    return texts;
}();

// One character of a string's content, escaped as the program writes it.
void PutCharacter(Output& out, char32_t cp) {
    char* at = out.Room(12);
    if (cp < 0x80) {
        const AsciiText& ascii = AsciiTexts[cp];
        std::memcpy(at, ascii.text, sizeof ascii.text);
        at += ascii.size;
    } else if (cp < 0x10000) {
        PutUnicodeEscape(at, cp);
        at += 6;
    } else {
        const char32_t v = cp - 0x10000;
        PutUnicodeEscape(at, 0xD800 + (v >> 10));
        PutUnicodeEscape(at + 6, 0xDC00 + (v & 0x3FF));
        at += 12;
    }
    out.Commit(at);
}

unsigned Hex4(const char* p) {
    unsigned value = 0;
    for (int i = 0; i < 4; ++i) value = value * 16 + static_cast<unsigned>(Escapes::HexDigit(p[i]));
    return value;
}

// The character of the escape at `p` (a backslash) in checked text, and past it.
char32_t DecodeEscape(const char*& p) {
    const unsigned char letter = static_cast<unsigned char>(p[1]);
    p += 2;
    if (letter != 'u') return static_cast<unsigned char>(Escapes::ShortEscapes[letter & 0x7F]);
    char32_t cp = Hex4(p);
    p += 4;
    if (cp >= 0xD800 && cp <= 0xDBFF) {  // checked text has the low half right after
        cp = 0x10000 + ((cp - 0xD800) << 10) + (Hex4(p + 2) - 0xDC00);
        p += 6;
    }
    return cp;
}

// The rest of a string's content from a byte that needs attention, as PutStringContent.
const char* PutContentFrom(Output& out, const char* p, const char* end, bool inText) {
    for (;; p = CopyPlainRun(out, p, end)) {
        if (p == end) return p;
        const unsigned char c = static_cast<unsigned char>(*p);
        if (inText && c == '"') return p;
        if (inText && c == '\\') {
            PutCharacter(out, DecodeEscape(p));
        } else if (c < 0x80) {
            PutCharacter(out, c);
            ++p;
        } else {
            const std::string_view rest(p, static_cast<std::size_t>(end - p));
            std::size_t length = 0;
            PutCharacter(out, Platform::Unicode::DecodeUtf8(rest, length));
            p += length;
        }
    }
}

// Writes the content of a string escaped. Of a string in checked JSON text (`inText`), from
// past its opening quote: its escapes are decoded first, so that the text and its parsed tree
// print alike, and the answer is its closing quote. Otherwise all of [p, end) is content.
// The usual string, with nothing to escape, takes one scan.
const char* PutStringContent(Output& out, const char* p, const char* end, bool inText) {
    p = CopyPlainRun(out, p, end);
    if (p == end || (inText && *p == '"')) return p;
    return PutContentFrom(out, p, end, inText);
}

void PutString(Output& out, std::string_view text) {
    out.Put('"');
    PutStringContent(out, text.data(), text.data() + text.size(), false);
    out.Put('"');
}

void WriteValue(Output& out, const Value& value, bool indented, int depth) {
    switch (value.GetKind()) {
        case Kind::Null:
            return out.Put("null");
        case Kind::Boolean:
            return out.Put(value.AsBool() ? std::string_view("true") : std::string_view("false"));
        case Kind::Number:
            return out.Put(value.Text());
        case Kind::String:
            return PutString(out, value.Text());
        case Kind::Array: {
            out.Put('[');
            bool first = true;
            for (const Value& item : value.Items()) {
                if (!first) out.Put(',');
                first = false;
                if (indented) PutLineBreak(out, depth + 1);
                WriteValue(out, item, indented, depth + 1);
                out.FlushIfFull();
            }
            if (indented && !first) PutLineBreak(out, depth);
            return out.Put(']');
        }
        case Kind::Object: {
            out.Put('{');
            bool first = true;
            for (const auto& [name, member] : value.Members()) {
                if (!first) out.Put(',');
                first = false;
                if (indented) PutLineBreak(out, depth + 1);
                PutString(out, name);
                out.Put(indented ? std::string_view(": ") : std::string_view(":"));
                WriteValue(out, member, indented, depth + 1);
                out.FlushIfFull();
            }
            if (indented && !first) PutLineBreak(out, depth);
            return out.Put('}');
        }
    }
}

bool IsBlank(char c) {
    // Most bytes are above the blank: one test for them.
    return static_cast<unsigned char>(c) <= ' ' && (c == ' ' || c == '\n' || c == '\r' || c == '\t');
}

// What may follow a number or a literal in a valid document.
constexpr auto TokenEnds = [] {
    std::array<bool, 256> ends{};
    for (const char c : {',', ']', '}', ':', ' ', '\n', '\r', '\t'})
        ends[static_cast<unsigned char>(c)] = true;
    return ends;
}();

}  // namespace

void WriteString(std::string& out, std::string_view text) {
    Output output(out);
    PutString(output, text);
}

void Write(std::string& out, const Value& value, bool indented) {
    Output output(out);
    WriteValue(output, value, indented, 0);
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
    Output out(sink);
    const char* p = text.data();
    const char* const end = p + text.size();
    const auto skipBlanks = [&] {
        while (p != end && IsBlank(*p)) ++p;
    };
    int depth = 0;
    for (skipBlanks(); p != end; skipBlanks()) {
        const char c = *p;
        if (c == '"') {
            out.Put('"');
            p = PutStringContent(out, p + 1, end, true);
            if (p != end) ++p;  // past the closing quote
            out.Put('"');
        } else if (c == ',') {
            out.Put(',');
            if (indented) PutLineBreak(out, depth);
            ++p;
            out.FlushIfFull();
        } else if (c == ':') {
            out.Put(indented ? std::string_view(": ") : std::string_view(":"));
            ++p;
        } else if (c == '{' || c == '[') {
            const char close = c == '{' ? '}' : ']';
            ++p;
            skipBlanks();
            out.Put(c);
            if (p != end && *p == close) {
                out.Put(close);
                ++p;
            } else if (++depth, indented) {
                PutLineBreak(out, depth);
            }
        } else if (c == '}' || c == ']') {
            if (indented) PutLineBreak(out, --depth);
            out.Put(c);
            ++p;
            out.FlushIfFull();
        } else {
            // A number, true, false or null, copied as written.
            const char* tokenEnd = p + 1;
            while (tokenEnd != end && !TokenEnds[static_cast<unsigned char>(*tokenEnd)]) ++tokenEnd;
            out.Put(p, tokenEnd);
            p = tokenEnd;
        }
    }
    out.Finish();
}

void Write(const Value& value, bool indented, const std::function<void(std::string_view)>& sink) {
    Output out(sink);
    WriteValue(out, value, indented, 0);
    out.Finish();
}

}  // namespace Korvane::Cli::Json
