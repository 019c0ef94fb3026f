#include "Korvane.Cli/output/JsonView.h"

#include <cstring>

namespace Korvane::Cli::Output {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::size_t SkipBlanks(std::string_view text, std::size_t pos) {
    while (pos < text.size() && IsBlank(text[pos])) ++pos;
    return pos;
}

// From just after a string's opening quote to just after its closing one. A quote closes the
// string unless an odd run of backslashes stands before it.
std::size_t StringEnd(std::string_view text, std::size_t pos) {
    const std::size_t start = pos;
    while (pos < text.size()) {
        const void* quote = std::memchr(text.data() + pos, '"', text.size() - pos);
        if (quote == nullptr) break;
        const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(quote) - text.data());
        std::size_t backslashes = 0;
        while (at - backslashes > start && text[at - 1 - backslashes] == '\\') ++backslashes;
        pos = at + 1;
        if (backslashes % 2 == 0) return pos;
    }
    return text.size();
}

// From a value's first character to just after its last.
std::size_t ValueEnd(std::string_view text, std::size_t pos) {
    if (pos >= text.size()) return pos;
    const char first = text[pos];
    if (first == '"') return StringEnd(text, pos + 1);
    if (first == '{' || first == '[') {
        std::size_t depth = 0;
        for (; pos < text.size(); ++pos) {
            const char c = text[pos];
            if (c == '"') {
                pos = StringEnd(text, pos + 1) - 1;
            } else if (c == '{' || c == '[') {
                ++depth;
            } else if ((c == '}' || c == ']') && --depth == 0) {
                return pos + 1;
            }
        }
        return text.size();
    }
    while (pos < text.size() && !IsBlank(text[pos]) && text[pos] != ',' && text[pos] != ']' &&
           text[pos] != '}')
        ++pos;
    return pos;
}

Json::Kind KindOf(char first) {
    switch (first) {
        case '{':
            return Json::Kind::Object;
        case '[':
            return Json::Kind::Array;
        case '"':
            return Json::Kind::String;
        case 't':
        case 'f':
            return Json::Kind::Boolean;
        case 'n':
            return Json::Kind::Null;
        default:
            return Json::Kind::Number;
    }
}

}  // namespace

JsonView::JsonView(std::string_view text) {
    // The text is the value and its blanks: no need to look for the value's end.
    const std::size_t start = SkipBlanks(text, 0);
    std::size_t end = text.size();
    while (end > start && IsBlank(text[end - 1])) --end;
    if (start == end) return;
    token_ = text.substr(start, end - start);
    kind_ = KindOf(token_.front());
}

std::string_view JsonView::Text(std::string& scratch) const {
    if (kind_ == Json::Kind::Number) return token_;
    if (kind_ != Json::Kind::String || token_.size() < 2) return {};
    return DecodeName(token_.substr(1, token_.size() - 2), scratch);
}

bool JsonView::Empty() const {
    return !IsContainer() || SkipBlanks(token_, 1) + 1 >= token_.size();
}

std::size_t JsonView::ItemCount() const {
    std::size_t count = 0;
    for (Entries entries(*this); entries.Next();) ++count;
    return count;
}

std::string_view JsonView::DecodeName(std::string_view rawName, std::string& scratch) {
    if (rawName.find('\\') == std::string_view::npos) return rawName;
    // The quoted text is a JSON string the reader accepted: let the reader decode it.
    scratch.assign(1, '"').append(rawName).push_back('"');
    scratch = Json::Parse(scratch).Text();
    return scratch;
}

JsonView::Entries::Entries(const JsonView& container)
    : text_(container.IsContainer() ? container.token_ : std::string_view()),
      pos_(1),
      object_(container.IsObject()) {}

bool JsonView::Entries::Next() {
    pos_ = SkipBlanks(text_, pos_);
    if (pos_ >= text_.size() || text_[pos_] == ']' || text_[pos_] == '}') return false;
    if (object_) {
        const std::size_t nameEnd = StringEnd(text_, pos_ + 1);
        rawName_ = text_.substr(pos_ + 1, nameEnd - pos_ - 2);
        pos_ = SkipBlanks(text_, nameEnd) + 1;  // past the colon
        pos_ = SkipBlanks(text_, pos_);
    }
    const std::size_t end = ValueEnd(text_, pos_);
    value_ = JsonView(text_.substr(std::min(pos_, text_.size()), end - std::min(pos_, end)));
    pos_ = SkipBlanks(text_, end);
    if (pos_ < text_.size() && text_[pos_] == ',') ++pos_;
    return true;
}

}  // namespace Korvane::Cli::Output
