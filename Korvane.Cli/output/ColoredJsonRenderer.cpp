#include "Korvane.Cli/output/ColoredJsonRenderer.h"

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

bool IsNumberChar(char c) {
    return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E';
}

bool IsBlank(char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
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

ColoredJsonRenderer::Stream::Stream(OutputTarget& out) : out_(out) {
    buffer_.reserve(BlockSize * 2);
}

void ColoredJsonRenderer::Stream::Write(std::string_view text) {
    std::string& buffer = buffer_;
    const auto colored = [&](std::string_view color, std::string_view token) {
        buffer.append(color);
        buffer.append(token);
        buffer.append(Reset);
    };
    std::vector<Container>& stack = stack_;
    std::size_t pos = 0;
    while (pos < text.size()) {
        WriteFullBlock(buffer, &out_);
        const char c = text[pos];
        Container& top = stack.back();
        if (IsBlank(c)) {
            // Indentation and line ends go as a run.
            std::size_t end = pos + 1;
            while (end < text.size() && IsBlank(text[end])) ++end;
            buffer.append(text.substr(pos, end - pos));
            pos = end;
        } else if (c == '"') {
            bool escaped = false;
            const std::size_t end = Json::CheckedStringEnd(text, pos + 1, escaped);
            colored(top.expectName ? NameColor : StringColor, text.substr(pos, end - pos));
            pos = end;
        } else if (c == '{' || c == '[') {
            colored(BracketColor, text.substr(pos, 1));
            stack.push_back({c == '{', c == '{'});
            ++pos;
        } else if (c == '}' || c == ']') {
            colored(BracketColor, text.substr(pos, 1));
            if (stack.size() > 1) stack.pop_back();
            ++pos;
        } else if (c == ':' || c == ',') {
            top.expectName = c == ',' && top.isObject;
            buffer.push_back(c);
            ++pos;
        } else if ((c >= '0' && c <= '9') || c == '-') {
            std::size_t end = pos + 1;
            while (end < text.size() && IsNumberChar(text[end])) ++end;
            colored(NumberColor, text.substr(pos, end - pos));
            pos = end;
        } else if (const std::size_t end = LettersEnd(text, pos); end > pos) {
            const std::string_view word = text.substr(pos, end - pos);
            colored(word == "true" || word == "false" ? BooleanColor : NullColor, word);
            pos = end;
        } else {
            buffer.push_back(c);
            ++pos;
        }
    }
}

void ColoredJsonRenderer::Stream::Finish() {
    buffer_.append(Platform::NewLine);
    out_.Write(buffer_);
    buffer_.clear();
}

}  // namespace Korvane::Cli::Output
