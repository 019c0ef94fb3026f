#include "Korvane.Cli/output/ColoredJsonRenderer.h"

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

bool IsNumberChar(char c) {
    return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E';
}

bool IsBlank(char c) {
    return static_cast<unsigned char>(c) <= ' ' && (c == ' ' || c == '\n' || c == '\r' || c == '\t');
}

// The end of the run of letters that starts at `pos`.
std::size_t LettersEnd(std::string_view text, std::size_t pos) {
    while (pos < text.size()) {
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
        if (c == '"') {
            bool escaped = false;
            end = Json::CheckedStringEnd(text, end, escaped);
            PutColored(top.expectName ? NameColor : StringColor, text.substr(pos, end - pos));
        } else if (c == ':' || c == ',' || IsBlank(c)) {
            // Punctuation, indentation and line ends go as one run.
            if (c == ':' || c == ',') top.expectName = c == ',' && top.isObject;
            while (end < text.size() && IsBlank(text[end])) ++end;
            Put(text.substr(pos, end - pos));
        } else if (c == '{' || c == '[') {
            PutColored(BracketColor, text.substr(pos, 1));
            stack.push_back({c == '{', c == '{'});
        } else if (c == '}' || c == ']') {
            PutColored(BracketColor, text.substr(pos, 1));
            if (stack.size() > 1) stack.pop_back();
        } else if ((c >= '0' && c <= '9') || c == '-') {
            while (end < text.size() && IsNumberChar(text[end])) ++end;
            PutColored(NumberColor, text.substr(pos, end - pos));
        } else if (const std::size_t lettersEnd = LettersEnd(text, pos); lettersEnd > pos) {
            end = lettersEnd;
            const std::string_view word = text.substr(pos, end - pos);
            PutColored(word == "true" || word == "false" ? BooleanColor : NullColor, word);
        } else {
            Put(text.substr(pos, 1));
        }
    }
}

void ColoredJsonRenderer::Stream::Finish() {
    Put(Platform::NewLine);
    Flush();
}

}  // namespace Korvane::Cli::Output
