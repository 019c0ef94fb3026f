#include "Korvane.Cli/output/ColoredJsonRenderer.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Korvane.Cli/json/Json.h"
#include "Korvane.Cli/platform/Console.h"
#include "Korvane.Cli/platform/Unicode.h"

namespace Korvane::Cli::Output {

namespace {

constexpr std::string_view Reset = "\x1b[0m";
constexpr std::string_view BracketColor = "\x1b[37m";
constexpr std::string_view NameColor = "\x1b[34m";
constexpr std::string_view StringColor = "\x1b[32m";
constexpr std::string_view NumberColor = "\x1b[36m";
constexpr std::string_view BooleanColor = "\x1b[33m";
constexpr std::string_view NullColor = "\x1b[90m";

// Each colour is one copy of a fixed size.
constexpr std::size_t ColorLength = 5;
static_assert(BracketColor.size() == ColorLength && NameColor.size() == ColorLength &&
              StringColor.size() == ColorLength && NumberColor.size() == ColorLength &&
              BooleanColor.size() == ColorLength && NullColor.size() == ColorLength);

// Room for two blocks: one is handed on as soon as it is full, and most tokens fit in what is left.
constexpr std::size_t Capacity = BlockSize * 2;

// What a token that starts with the byte is, looked up once per token.
enum class Start : std::uint8_t { Other, Blank, Punctuation, Quote, Open, Close, Number, Letter };
constexpr auto Starts = [] {
    std::array<Start, 256> starts{};
    for (const unsigned char c : {' ', '\n', '\r', '\t'}) starts[c] = Start::Blank;
    starts[':'] = starts[','] = Start::Punctuation;
    starts['"'] = Start::Quote;
    starts['{'] = starts['['] = Start::Open;
    starts['}'] = starts[']'] = Start::Close;
    starts['-'] = Start::Number;
    for (unsigned char c = '0'; c <= '9'; ++c) starts[c] = Start::Number;
    for (unsigned char c = 'a'; c <= 'z'; ++c) starts[c] = starts[c - 'a' + 'A'] = Start::Letter;
    for (std::size_t c = 0x80; c < starts.size(); ++c)
        starts[c] = Start::Letter;  // a letter if it decodes as one
    return starts;
}();

Start StartOf(char c) {
    return Starts[static_cast<unsigned char>(c)];
}

bool IsNumberChar(char c) {
    return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E';
}

// The end of the run of letters that starts at `pos`.
std::size_t LettersEnd(std::string_view text, std::size_t pos) {
    while (pos < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[pos]);
        if (c < 0x80) {  // an ASCII letter without decoding
            if (StartOf(static_cast<char>(c)) != Start::Letter) break;
            ++pos;
            continue;
        }
        std::size_t next = pos;
        if (!Platform::Unicode::IsLetter(Platform::Unicode::DecodeUtf8(text, next))) break;
        pos = next;
    }
    return pos;
}

}  // namespace

ColoredJsonRenderer::Stream::Stream(OutputTarget& out) : out_(out), block_(Capacity, '\0') {}

void ColoredJsonRenderer::Stream::Flush() {
    out_.Write(std::string_view(block_.data(), used_));
    used_ = 0;
}

void ColoredJsonRenderer::Stream::Put(std::string_view bytes) {
    if (Capacity - used_ < bytes.size()) {
        Flush();
        if (bytes.size() > Capacity) {
            out_.Write(bytes);
            return;
        }
    }
    std::memcpy(block_.data() + used_, bytes.data(), bytes.size());
    used_ += bytes.size();
}

void ColoredJsonRenderer::Stream::PutColored(std::string_view color, std::string_view token) {
    const std::size_t size = ColorLength + token.size() + Reset.size();
    if (Capacity - used_ < size) {
        Flush();
        if (size > Capacity) {
            out_.Write(color);
            out_.Write(token);
            out_.Write(Reset);
            return;
        }
    }
    char* at = block_.data() + used_;
    std::memcpy(at, color.data(), ColorLength);
    std::memcpy(at + ColorLength, token.data(), token.size());
    std::memcpy(at + ColorLength + token.size(), Reset.data(), Reset.size());
    used_ += size;
}

void ColoredJsonRenderer::Stream::Write(std::string_view text) {
    std::vector<Container>& stack = stack_;
    for (std::size_t pos = 0, end; pos < text.size(); pos = end) {
        if (used_ >= BlockSize) Flush();
        const char c = text[pos];
        Container& top = stack.back();
        end = pos + 1;
        switch (StartOf(c)) {
            case Start::Quote: {
                bool escaped = false;
                end = Json::CheckedStringEnd(text, end, escaped);
                PutColored(top.expectName ? NameColor : StringColor, text.substr(pos, end - pos));
                break;
            }
            case Start::Punctuation:
                top.expectName = c == ',' && top.isObject;
                [[fallthrough]];
            case Start::Blank:
                // Punctuation, indentation and line ends go as one run.
                while (end < text.size() && StartOf(text[end]) == Start::Blank) ++end;
                Put(text.substr(pos, end - pos));
                break;
            case Start::Open:
                PutColored(BracketColor, text.substr(pos, 1));
                stack.push_back({c == '{', c == '{'});
                break;
            case Start::Close:
                PutColored(BracketColor, text.substr(pos, 1));
                if (stack.size() > 1) stack.pop_back();
                break;
            case Start::Number:
                while (end < text.size() && IsNumberChar(text[end])) ++end;
                PutColored(NumberColor, text.substr(pos, end - pos));
                break;
            case Start::Letter:
                if (const std::size_t lettersEnd = LettersEnd(text, pos); lettersEnd > pos) {
                    end = lettersEnd;
                    const std::string_view word = text.substr(pos, end - pos);
                    PutColored(word == "true" || word == "false" ? BooleanColor : NullColor, word);
                    break;
                }
                [[fallthrough]];
            case Start::Other:
                Put(text.substr(pos, 1));
                break;
        }
    }
}

void ColoredJsonRenderer::Stream::Finish() {
    Put(Platform::NewLine);
    Flush();
}

}  // namespace Korvane::Cli::Output
