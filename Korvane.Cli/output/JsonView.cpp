#include "Korvane.Cli/output/JsonView.h"

#include <algorithm>

namespace Korvane::Cli::Output {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::size_t SkipBlanks(std::string_view text, std::size_t pos) {
    while (pos < text.size() && IsBlank(text[pos])) ++pos;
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

// A string's content as written, decoded into `scratch` when it has escapes.
std::string_view Decode(std::string_view content, bool escaped, std::string& scratch) {
    if (!escaped) return content;
    // The quoted text is a JSON string the reader accepted: let the reader decode it.
    scratch.assign(1, '"').append(content).push_back('"');
    scratch = Json::Parse(scratch).Text();
    return scratch;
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
    escaped_ = kind_ == Json::Kind::String && token_.find('\\') != std::string_view::npos;
}

std::string_view JsonView::Text(std::string& scratch) const {
    if (kind_ == Json::Kind::Number) return token_;
    if (kind_ != Json::Kind::String || token_.size() < 2) return {};
    return Decode(token_.substr(1, token_.size() - 2), escaped_, scratch);
}

bool JsonView::Empty() const {
    return !IsContainer() || SkipBlanks(token_, 1) + 1 >= token_.size();
}

std::size_t JsonView::ItemCount() const {
    std::size_t count = 0;
    for (Entries entries(*this); entries.Next();) ++count;
    return count;
}

JsonView::Entries::Entries(const JsonView& container)
    : text_(container.IsContainer() ? container.token_ : std::string_view()),
      pos_(1),
      object_(container.IsObject()) {}

bool JsonView::Entries::Next() {
    pos_ = SkipBlanks(text_, pos_);
    if (pos_ >= text_.size() || text_[pos_] == ']' || text_[pos_] == '}') return false;
    if (object_) {
        nameEscaped_ = false;
        const std::size_t nameEnd = Json::CheckedStringEnd(text_, pos_ + 1, nameEscaped_);
        rawName_ = text_.substr(pos_ + 1, nameEnd - pos_ - 2);
        pos_ = SkipBlanks(text_, nameEnd) + 1;  // past the colon
        pos_ = SkipBlanks(text_, pos_);
    }
    const std::size_t start = std::min(pos_, text_.size());
    bool escaped = false;
    const std::size_t end = Json::CheckedValueEnd(text_, start, escaped);
    value_ =
        start < end ? JsonView(text_.substr(start, end - start), KindOf(text_[start]), escaped) : JsonView();
    pos_ = SkipBlanks(text_, end);
    if (pos_ < text_.size() && text_[pos_] == ',') ++pos_;
    return true;
}

std::string_view JsonView::Entries::Name(std::string& scratch) const {
    return Decode(rawName_, nameEscaped_, scratch);
}

}  // namespace Korvane::Cli::Output
