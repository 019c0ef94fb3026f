/*
 * Walks checked JSON text in place, handing out views that point into it instead of building a
 * tree. A walk asks the reader's scanners where names and scalars end, but leaves a nested
 * container open, its text running on to the end of the text around it. Walking that container
 * teaches it where it ends, and the outer walk resumes from there. The text must outlive the
 * views.
 */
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

}  // namespace

// `content` must not point into `scratch`, which is overwritten first; the result lasts until
// `scratch` changes.
std::string_view JsonView::Decode(std::string_view content, std::string& scratch) {
    // The quoted text is a JSON string the reader accepted: let the reader decode it.
    scratch.assign(1, '"').append(content).push_back('"');
    scratch = Json::Parse(scratch).Text();
    return scratch;
}

JsonView::JsonView(std::string_view text) {
    // The text is the value and its blanks: no need to look for the value's end.
    const std::size_t start = SkipBlanks(text, 0);
    std::size_t end = text.size();
    while (end > start && IsBlank(text[end - 1])) --end;
    // Blank text leaves the defaults, a null with an empty token.
    if (start == end) return;
    token_ = text.substr(start, end - start);
    kind_ = KindOf(token_.front());
    escaped_ = kind_ == Json::Kind::String && token_.find('\\') != std::string_view::npos;
}

JsonView JsonView::Open(std::string_view text, Json::Kind kind) {
    JsonView view(text, kind, false);
    view.endKnown_ = false;
    return view;
}

void JsonView::FindEnd() const {
    // `read_` moves only when a walk passes an entry, so 1 means there is no progress to reuse.
    if (read_ == 1) {  // nothing read yet: one scan to the closer
        bool escaped = false;
        token_ = token_.substr(0, Json::CheckedValueEnd(token_, 0, escaped));
        endKnown_ = true;
        return;
    }
    // On from the last entry a walk reached, each value scanned where it is met, so that
    // finding the end never descends.
    for (Entries rest(*this, read_, true); rest.Next();) {
    }
}

// Looks only at the first character after the opener, so it needs no known end.
bool JsonView::Empty() const {
    if (!IsContainer()) return true;
    const std::size_t first = SkipBlanks(token_, 1);
    return first >= token_.size() || token_[first] == ']' || token_[first] == '}';
}

// Counts by walking, so the cost grows with the text; scalars give 0, and an object counts its
// members.
std::size_t JsonView::ItemCount() const {
    std::size_t count = 0;
    for (Entries entries(*this); entries.Next();) ++count;
    return count;
}

JsonView::Entries::Entries(const JsonView& container) : Entries(container, 1, false) {}

JsonView::Entries::Entries(const JsonView& container, std::size_t pos, bool scanValues)
    : container_(&container),
      text_(container.IsContainer() ? container.token_ : std::string_view()),
      pos_(pos),
      object_(container.IsObject()),
      scanValues_(scanValues) {}

bool JsonView::Entries::Next() {
    const std::size_t size = text_.size();
    if (inValue_) {
        inValue_ = false;
        // `Raw()` finds the value's end if nobody walked it that far. In `[1, 22]` the 1 at
        // position 1 ends at 2, the comma is passed, and `pos_` becomes 4, the next entry's start.
        pos_ = SkipBlanks(text_, pos_ + value_.Raw().size());
        if (pos_ < size && text_[pos_] == ',') pos_ = SkipBlanks(text_, pos_ + 1);
        container_->Learn(text_, pos_, false);
    } else {
        pos_ = SkipBlanks(text_, pos_);
    }
    if (pos_ >= size || text_[pos_] == ']' || text_[pos_] == '}') {
        container_->Learn(text_, std::min(pos_ + 1, size), true);
        return false;
    }
    if (object_) {
        nameEscaped_ = false;
        const std::size_t nameEnd = Json::CheckedStringEnd(text_, pos_ + 1, nameEscaped_);
        // `nameEnd` is just past the closing quote: in `{"id":7}` it is 5, so the name starts at 2
        // with length 5 - 1 - 2 = 2.
        rawName_ = std::string_view(text_.data() + pos_ + 1, nameEnd - pos_ - 2);
        // Capped at `size`, or the subtraction below would wrap when the text stops after a name.
        pos_ = std::min(SkipBlanks(text_, SkipBlanks(text_, nameEnd) + 1), size);  // past the colon
    }
    const std::string_view rest(text_.data() + pos_, size - pos_);
    const Json::Kind kind = rest.empty() ? Json::Kind::Null : KindOf(rest.front());
    if (kind == Json::Kind::String) {  // the most common value, its end found without the dispatch
        bool escaped = false;
        const std::size_t end = Json::CheckedStringEnd(rest, 1, escaped);
        value_ = JsonView(std::string_view(rest.data(), end), kind, escaped);
    } else if (!scanValues_ && (kind == Json::Kind::Object || kind == Json::Kind::Array)) {
        // Left open so that a caller who walks `Value()` spares a second scan.
        value_ = Open(rest, kind);
    } else {
        bool escaped = false;
        const std::size_t end = Json::CheckedValueEnd(rest, 0, escaped);
        value_ = end > 0 ? JsonView(std::string_view(rest.data(), end), kind, escaped) : JsonView();
    }
    inValue_ = true;
    return true;
}

}  // namespace Korvane::Cli::Output
