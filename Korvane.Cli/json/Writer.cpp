#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <stdexcept>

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

using Sink = std::function<void(std::string_view)>;

// Output of at least this size is handed to the sink of a chunked write.
constexpr std::size_t ChunkSize = 64 * 1024;
// Room there always is at the start of a token for its fixed parts: a line break at the
// deepest level, colours and punctuation. Runs of any length reserve their own as they go.
constexpr std::size_t Slack = 2 * MaxDepth + 256;
// Room a run keeps ahead of it: a block of sixteen bytes, the longest escape, a closing quote
// and a colour's end.
constexpr std::size_t RunRoom = 64;

// Where the writers write: a cursor into a buffer, held in registers by the writing loop
// (bytes stored through a pointer held in memory would make it reload the pointer after each).
struct Cursor {
    char* at;
    // Past this the next token is not started before the output makes room (or hands a block on).
    char* mark;
    char* limit;
};

// The buffer behind a Cursor: a string kept at its full size, the bytes before the cursor the
// text. With a sink, a full block is handed on between tokens and the string reused; without
// one, the string is the caller's and keeps all.
class Output {
  public:
    // Appends to `target`.
    explicit Output(std::string& target) : text_(target), used_(target.size()) {}
    // Hands blocks to `sink`.
    explicit Output(const Sink& sink) : text_(own_), sink_(&sink) {
        text_.resize(ChunkSize + Slack + RunRoom);
    }
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;
    // The string keeps what was written, never the room after it, even when a sink throws.
    ~Output() { text_.resize(used_); }

    // A cursor with `size` bytes of room.
    Cursor Begin(std::size_t size) { return Room(used_, size); }
    // Between tokens, at or past the mark.
    Cursor Service(char* at) {
        used_ = Offset(at);
        if (sink_ == nullptr) return Room(used_, 2 * Slack);  // to before the mark
        (*sink_)(std::string_view(text_.data(), used_));
        used_ = 0;
        return Room(0, Slack);
    }
    // Within a token: room for `size` more bytes.
    Cursor Grow(char* at, std::size_t size) { return Room(Offset(at), size); }
    void Finish(char* at) {
        used_ = Offset(at);
        if (sink_ == nullptr) return;
        if (used_ != 0) (*sink_)(std::string_view(text_.data(), used_));
        used_ = 0;
    }

  private:
    std::string own_;
    std::string& text_;
    const Sink* sink_ = nullptr;
    std::size_t used_ = 0;

    std::size_t Offset(const char* at) const { return static_cast<std::size_t>(at - text_.data()); }
    // A cursor at `used` with at least `size` bytes after it; the string's capacity grows
    // geometrically as it is resized.
    Cursor Room(std::size_t used, std::size_t size) {
        if (text_.size() - used < size) text_.resize(used + size + Slack);
        const std::size_t mark = sink_ != nullptr ? ChunkSize : text_.size() - std::min(text_.size(), Slack);
        char* const base = text_.data();
        return {base + used, base + mark, base + text_.size()};
    }
};

[[gnu::always_inline]] inline void Reserve(Output& out, Cursor& c, std::size_t size) {
    if (static_cast<std::size_t>(c.limit - c.at) < size) [[unlikely]]
        c = out.Grow(c.at, size);
}

// A run's room, by one compare (the buffer is never smaller).
[[gnu::always_inline]] inline void ReserveRun(Output& out, Cursor& c) {
    if (c.at > c.limit - RunRoom) [[unlikely]]
        c = out.Grow(c.at, RunRoom);
}

// Between tokens: keeps the fixed parts of the next one in room, handing a full block on.
[[gnu::always_inline]] inline void Service(Output& out, Cursor& c) {
    if (c.at >= c.mark) [[unlikely]]
        c = out.Service(c.at);
}

// A text of at most 16 bytes, copied as one block of a fixed size.
struct Piece {
    char text[16]{};
    std::size_t size = 0;
};

constexpr Piece MakePiece(std::string_view text) {
    if (text.size() > sizeof Piece::text) throw std::length_error("a token colour longer than 16 bytes");
    Piece piece;
    std::copy(text.begin(), text.end(), piece.text);
    piece.size = text.size();
    return piece;
}

[[gnu::always_inline]] inline void Put(Cursor& c, const Piece& piece) {
    std::memcpy(c.at, piece.text, sizeof piece.text);
    c.at += piece.size;
}

#if defined(__SSE2__)
// The bytes to escape among sixteen, as a bit mask. A few others ('#', '^', '|', '~') share
// their tests and stop a run too, to be written as they are.
[[gnu::always_inline]] inline unsigned EscapeMask(__m128i bytes) {
    const auto same = [](__m128i bytes, char c) { return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(c)); };
    // One more, the controls, DEL and every non-ASCII byte are below '!' when read as signed.
    __m128i stops = _mm_cmplt_epi8(_mm_add_epi8(bytes, _mm_set1_epi8(1)), _mm_set1_epi8('!'));
    // '"', '#', '&' and '\'' differ in the lowest and the third bit only; '<', '>', '\\', '^',
    // '|', '~' (and two controls) in the second, the sixth and the seventh.
    stops = _mm_or_si128(stops, same(_mm_and_si128(bytes, _mm_set1_epi8(~5)), '"'));
    stops = _mm_or_si128(stops, same(_mm_and_si128(bytes, _mm_set1_epi8(~0x62)), 0x1C));
    stops = _mm_or_si128(stops, _mm_or_si128(same(bytes, '+'), same(bytes, '`')));
    return static_cast<unsigned>(_mm_movemask_epi8(stops));
}

// Copies the run of bytes that need no escape and answers where it ends. Sixteen bytes are
// tested and stored at a time; only those before the first stop count as written.
[[gnu::always_inline]] inline const char* CopyPlainRun(Output& out, Cursor& c, const char* p,
                                                       const char* end) {
    for (; end - p >= 16; p += 16) {
        ReserveRun(out, c);
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(c.at), bytes);
        if (const unsigned mask = EscapeMask(bytes); mask != 0) {
            const int plain = __builtin_ctz(mask);
            c.at += plain;
            return p + plain;
        }
        c.at += 16;
    }
    ReserveRun(out, c);  // fewer than sixteen bytes are left in the text
    while (p != end && !NeedsAttention(static_cast<unsigned char>(*p))) *c.at++ = *p++;
    return p;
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
inline const char* CopyPlainRun(Output& out, Cursor& c, const char* p, const char* end) {
    for (std::uint64_t word; end - p >= 8; p += 8) {
        std::memcpy(&word, p, 8);
        if (NeedsEscape(word)) break;
        ReserveRun(out, c);
        std::memcpy(c.at, p, 8);
        c.at += 8;
    }
    ReserveRun(out, c);  // the stop is among the next eight bytes, or the text ends
    while (p != end && !NeedsAttention(static_cast<unsigned char>(*p))) *c.at++ = *p++;
    return p;
}
#endif

// A line end and the indentation of every level a parsed document can reach, so that a line
// break is one copy.
constexpr auto LineBreak = [] {
    std::array<char, Platform::NewLine.size() + 2 * MaxDepth> text{};
    std::fill(std::copy(Platform::NewLine.begin(), Platform::NewLine.end(), text.begin()), text.end(), ' ');
    return text;
}();

// Within the room of a token's fixed parts for the levels of a parsed document.
[[gnu::always_inline]] inline void PutLineBreak(Output& out, Cursor& c, std::size_t level) {
    const std::size_t size = Platform::NewLine.size() + 2 * level;
    if (size <= 32) [[likely]] {  // the usual depths: a copy of a fixed size
        std::memcpy(c.at, LineBreak.data(), 32);
        c.at += size;
        return;
    }
    Reserve(out, c, size);
    if (size <= LineBreak.size()) {
        std::memcpy(c.at, LineBreak.data(), size);
    } else {  // deeper than any parsed document: a tree built in code
        std::memcpy(c.at, Platform::NewLine.data(), Platform::NewLine.size());
        std::memset(c.at + Platform::NewLine.size(), ' ', size - Platform::NewLine.size());
    }
    c.at += size;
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

// One character of a string's content, escaped as the program writes it; answers past it.
char* PutCharacter(char* at, char32_t cp) {
    if (cp < 0x80) {
        const AsciiText& ascii = AsciiTexts[cp];
        std::memcpy(at, ascii.text, sizeof ascii.text);
        return at + ascii.size;
    }
    if (cp < 0x10000) {
        PutUnicodeEscape(at, cp);
        return at + 6;
    }
    const char32_t v = cp - 0x10000;
    PutUnicodeEscape(at, 0xD800 + (v >> 10));
    PutUnicodeEscape(at + 6, 0xDC00 + (v & 0x3FF));
    return at + 12;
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

// The character of the non-ASCII byte at `p`, and past it; the usual two-byte letters without a call.
char32_t DecodeNonAscii(const char*& p, const char* end) {
    const unsigned char lead = static_cast<unsigned char>(p[0]);
    if (lead >= 0xC2 && lead <= 0xDF && end - p >= 2 && (static_cast<unsigned char>(p[1]) & 0xC0) == 0x80) {
        const char32_t cp = ((lead & 0x1Fu) << 6) | (static_cast<unsigned char>(p[1]) & 0x3Fu);
        p += 2;
        return cp;
    }
    std::size_t length = 0;
    const char32_t cp =
        Platform::Unicode::DecodeUtf8(std::string_view(p, static_cast<std::size_t>(end - p)), length);
    p += length;
    return cp;
}

// Where the output and the input stand after one character.
struct Step {
    char* at;
    const char* p;
};

// The character at `p` that a plain run stopped at, escaped (decoded first when it is an escape
// in checked text), within a run's room.
Step PutEscaped(char* at, const char* p, const char* end, bool inText) {
    const unsigned char byte = static_cast<unsigned char>(*p);
    if (inText && byte == '\\') {
        const char32_t cp = DecodeEscape(p);
        return {PutCharacter(at, cp), p};
    }
    if (byte < 0x80) return {PutCharacter(at, byte), p + 1};
    const char32_t cp = DecodeNonAscii(p, end);
    return {PutCharacter(at, cp), p};
}

// Writes the content of a string escaped. Of a string in checked JSON text (`InText`), from
// past its opening quote: its escapes are decoded first, so that the text and its parsed tree
// print alike, and the answer is its closing quote. Otherwise all of [p, end) is content.
// Leaves a run's room after the content.
template <bool InText>
[[gnu::always_inline]] inline const char* PutStringContent(Output& out, Cursor& c, const char* p,
                                                           const char* end) {
    for (;;) {
        p = CopyPlainRun(out, c, p, end);
        if (p == end || (InText && *p == '"')) return p;
        ReserveRun(out, c);
        const Step step = PutEscaped(c.at, p, end, InText);
        c.at = step.at;
        p = step.p;
    }
}

// What the coloured writer puts around each kind of token, as pieces.
struct Palette {
    Piece bracket, name, string, number, boolean, null, reset;
};

Palette MakePalette(const TokenColors& colors) {
    return {MakePiece(colors.bracket), MakePiece(colors.name),    MakePiece(colors.string),
            MakePiece(colors.number),  MakePiece(colors.boolean), MakePiece(colors.null),
            MakePiece(colors.reset)};
}

// The writer of checked text: one pass over it, each member's name and value and each item
// written in one step, the closes and the comma after it in another. Indented or compact,
// coloured by `palette` when one is given (only indented).
template <bool Indented, bool Colored>
class TextWriter {
  public:
    TextWriter(Output& out, const Palette* palette) : out_(out), palette_(palette) {}

    // Writes the text from `place`, where it starts, and answers in `place` where it ends. A piece
    // that starts and ends between tokens, at a value or a name, is written as in its document.
    void Write(std::string_view text, ValidPlace& place) {
        const char* p = text.data();
        const char* const end = p + text.size();
        Cursor c = out_.Begin(Slack);
        // Kept in locals, which the bytes written cannot alias. A container deeper than checked
        // text holds takes the last place.
        std::array<bool, MaxDepth + 1> isObject = place.isObject;
        std::size_t depth = place.depth;
        bool name = place.name;  // the next token is a member's name
        // Each round starts at a token, past the blanks before it.
        for (p = SkipBlanks(p, end); p != end;) {
            Service(out_, c);
            if (name) {
                p = PutString(c, p, end, Colored ? &palette_->name : nullptr);
                if (p == end || *p != ':') p = SkipBlanks(p, end);
                if (p != end) ++p;  // the colon
                std::memcpy(c.at, ": ", 2);
                c.at += Indented ? 2 : 1;
                p = SkipBlanks(p, end);
                if (p == end) break;
            }
            const char open = *p;
            if (open == '"') {
                p = PutString(c, p, end, Colored ? &palette_->string : nullptr);
            } else if (open == '{' || open == '[') {
                const char close = static_cast<char>(open + 2);  // '}' and ']' follow their opener by two
                p = SkipBlanks(p + 1, end);
                PutBracket(c, open);
                if (p == end || *p != close) {
                    depth = std::min<std::size_t>(depth + 1, MaxDepth);
                    isObject[depth] = open == '{';
                    name = open == '{';
                    if constexpr (Indented) PutLineBreak(out_, c, depth);
                    continue;
                }
                PutBracket(c, close);
                ++p;
            } else {
                p = PutScalar(c, p, end);
            }
            name = false;
            // The closes after the value, up to the next comma.
            for (;;) {
                p = SkipBlanks(p, end);
                if (p == end) break;
                const char next = *p++;
                if (next == ',') {
                    *c.at++ = ',';
                    if constexpr (Indented) PutLineBreak(out_, c, depth);
                    name = isObject[depth];
                    p = SkipBlanks(p, end);
                    break;
                }
                if (depth != 0) --depth;
                if constexpr (Indented) PutLineBreak(out_, c, depth);
                PutBracket(c, next);
                Service(out_, c);
            }
        }
        out_.Finish(c.at);
        place = {depth, isObject, name};
    }

  private:
    Output& out_;
    const Palette* palette_;

    [[gnu::always_inline]] static const char* SkipBlanks(const char* p, const char* end) {
        // Most bytes are above the blank: one test for them.
        while (p != end && static_cast<unsigned char>(*p) <= ' ' &&
               (*p == ' ' || *p == '\n' || *p == '\r' || *p == '\t'))
            ++p;
        return p;
    }

    [[gnu::always_inline]] void PutBracket(Cursor& c, char bracket) {
        if constexpr (Colored) Put(c, palette_->bracket);
        *c.at++ = bracket;
        if constexpr (Colored) Put(c, palette_->reset);
    }

    // The string at `p` (its opening quote), in `color` when coloured; answers past it.
    [[gnu::always_inline]] const char* PutString(Cursor& c, const char* p, const char* end,
                                                 const Piece* color) {
        if constexpr (Colored) Put(c, *color);
        *c.at++ = '"';
        p = PutStringContent<true>(out_, c, p + 1, end);
        *c.at++ = '"';
        if constexpr (Colored) Put(c, palette_->reset);
        Service(out_, c);
        return p == end ? p : p + 1;
    }

    // A number, true, false or null, copied as written.
    [[gnu::always_inline]] const char* PutScalar(Cursor& c, const char* p, const char* end) {
        const char first = *p;
        std::size_t size;
        const Piece* color = nullptr;
        if (first == 't' || first == 'n' || first == 'f') {
            size = std::min<std::size_t>(first == 'f' ? 5 : 4, static_cast<std::size_t>(end - p));
            if constexpr (Colored) color = first == 'n' ? &palette_->null : &palette_->boolean;
        } else {
            size = static_cast<std::size_t>(NumberEnd(p, end) - p);
            if constexpr (Colored) color = &palette_->number;
        }
        if constexpr (Colored) Put(c, *color);
        if (size <= 16 && end - p >= 16) {
            std::memcpy(c.at, p, 16);
        } else {
            Reserve(out_, c, size + RunRoom);
            std::memcpy(c.at, p, size);
        }
        c.at += size;
        if constexpr (Colored) Put(c, palette_->reset);
        return p + size;
    }

    // What may follow a number in a valid document.
    static constexpr auto NumberEnds = [] {
        std::array<bool, 256> ends{};
        for (const char c : {',', ']', '}', ' ', '\n', '\r', '\t'})
            ends[static_cast<unsigned char>(c)] = true;
        return ends;
    }();

    static const char* NumberEnd(const char* p, const char* end) {
#if defined(__SSE2__)
        for (; end - p >= 16; p += 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            // ']' and '}' differ in one bit; blanks are below '!'.
            __m128i stops = _mm_cmpeq_epi8(_mm_or_si128(bytes, _mm_set1_epi8(0x20)), _mm_set1_epi8('}'));
            stops = _mm_or_si128(stops, _mm_cmpeq_epi8(bytes, _mm_set1_epi8(',')));
            stops = _mm_or_si128(stops, _mm_cmplt_epi8(bytes, _mm_set1_epi8('!')));
            if (const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(stops)); mask != 0)
                return p + __builtin_ctz(mask);
        }
#endif
        while (p != end && !NumberEnds[static_cast<unsigned char>(*p)]) ++p;
        return p;
    }
};

// Checked text from `place`, in the style asked for: indented or compact, coloured by `colors`
// when given (indented only).
void WriteChecked(Output& out, std::string_view text, bool indented, const TokenColors* colors,
                  ValidPlace& place) {
    if (colors != nullptr) {
        const Palette palette = MakePalette(*colors);
        return TextWriter<true, true>(out, &palette).Write(text, place);
    }
    if (indented) return TextWriter<true, false>(out, nullptr).Write(text, place);
    TextWriter<false, false>(out, nullptr).Write(text, place);
}

void PutString(Output& out, Cursor& c, std::string_view text) {
    ReserveRun(out, c);
    *c.at++ = '"';
    PutStringContent<false>(out, c, text.data(), text.data() + text.size());
    *c.at++ = '"';
}

void WriteValue(Output& out, Cursor& c, const Value& value, bool indented, std::size_t depth) {
    ReserveRun(out, c);
    switch (value.GetKind()) {
        case Kind::Null:
            std::memcpy(c.at, "null", 4);
            c.at += 4;
            return;
        case Kind::Boolean: {
            const std::string_view text = value.AsBool() ? "true" : "false";
            std::memcpy(c.at, text.data(), text.size());
            c.at += text.size();
            return;
        }
        case Kind::Number: {
            const std::string& text = value.Text();
            Reserve(out, c, text.size());
            std::memcpy(c.at, text.data(), text.size());
            c.at += text.size();
            return;
        }
        case Kind::String:
            return PutString(out, c, value.Text());
        case Kind::Array:
        case Kind::Object: {
            const bool object = value.IsObject();
            *c.at++ = object ? '{' : '[';
            const std::size_t count = object ? value.Members().size() : value.Items().size();
            for (std::size_t i = 0; i < count; ++i) {
                Service(out, c);
                if (i != 0) *c.at++ = ',';
                if (indented) PutLineBreak(out, c, depth + 1);
                if (object) {
                    const auto& [memberName, member] = value.Members()[i];
                    PutString(out, c, memberName);
                    ReserveRun(out, c);
                    *c.at++ = ':';
                    if (indented) *c.at++ = ' ';
                    WriteValue(out, c, member, indented, depth + 1);
                } else {
                    WriteValue(out, c, value.Items()[i], indented, depth + 1);
                }
            }
            Service(out, c);
            if (indented && count != 0) PutLineBreak(out, c, depth);
            *c.at++ = object ? '}' : ']';
            return;
        }
    }
}

void WriteTree(Output& out, const Value& value, bool indented) {
    Cursor c = out.Begin(RunRoom);
    WriteValue(out, c, value, indented, 0);
    out.Finish(c.at);
}

}  // namespace

void WriteString(std::string& out, std::string_view text) {
    Output output(out);
    Cursor c = output.Begin(RunRoom);
    PutString(output, c, text);
    output.Finish(c.at);
}

void Write(std::string& out, const Value& value, bool indented) {
    Output output(out);
    WriteTree(output, value, indented);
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

void WriteValid(std::string_view text, bool indented, const Sink& sink) {
    Output out(sink);
    ValidPlace place;
    WriteChecked(out, text, indented, nullptr, place);
}

void WriteValidColored(std::string_view text, const TokenColors& colors, const Sink& sink) {
    Output out(sink);
    ValidPlace place;
    WriteChecked(out, text, true, &colors, place);
}

ValidListWriter::ValidListWriter(std::string_view text, std::span<const std::string_view> items,
                                 bool indented, const TokenColors* colors)
    : text_(text), items_(items), indented_(indented), colors_(colors) {}

void ValidListWriter::WriteHead(const Sink& sink) {
    const std::size_t size =
        items_.empty() ? text_.size() : static_cast<std::size_t>(items_.front().data() - text_.data());
    Output out(sink);
    list_ = {};
    WriteChecked(out, text_.substr(0, size), indented_, colors_, list_);
}

void ValidListWriter::WriteItems(std::string& target, std::size_t first, std::size_t count) const {
    // A run ends where the next item starts, past the comma; the list's last item, at the end.
    const char* const start = items_[first].data();
    const char* const end =
        first + count < items_.size() ? items_[first + count].data() : text_.data() + text_.size();
    Output out(target);
    ValidPlace place = list_;
    WriteChecked(out, std::string_view(start, static_cast<std::size_t>(end - start)), indented_, colors_,
                 place);
}

void Write(const Value& value, bool indented, const Sink& sink) {
    Output out(sink);
    WriteTree(out, value, indented);
}

}  // namespace Korvane::Cli::Json
