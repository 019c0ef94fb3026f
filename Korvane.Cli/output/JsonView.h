#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "Korvane.Cli/json/Json.h"

namespace Korvane::Cli::Output {

// A value inside JSON text that the reader has already checked, read where it stands: its
// kind, its scalar text, its members or items, without building a tree, so that a writer
// pays only for what it prints. Every scan stays within the text, whatever the text holds.
//
// A container met inside another is not scanned to its end when it is met: a walk through it
// learns its end on the way (the view is told, so copies made before do not learn it), and
// the walk around it goes on from there. A container nobody walked to its end is scanned
// from where walks stopped when its end is needed.
class JsonView {
  public:
    JsonView() = default;  // null
    // `text` holds one checked value, blanks around it allowed.
    explicit JsonView(std::string_view text);

    Json::Kind Kind() const { return kind_; }
    bool IsObject() const { return kind_ == Json::Kind::Object; }
    bool IsArray() const { return kind_ == Json::Kind::Array; }
    bool IsContainer() const { return IsObject() || IsArray(); }
    bool AsBool() const { return token_ == "true"; }
    // The value as written.
    std::string_view Raw() const {
        if (!endKnown_) FindEnd();
        return token_;
    }
    // The string's content, its escapes decoded into `scratch` when it has any, or the number's
    // text; empty for the other kinds.
    std::string_view Text(std::string& scratch) const {
        if (kind_ == Json::Kind::Number) return token_;
        if (kind_ != Json::Kind::String || token_.size() < 2) return {};
        const std::string_view content = token_.substr(1, token_.size() - 2);
        return escaped_ ? Decode(content, scratch) : content;
    }
    // A container without members or items.
    bool Empty() const;
    std::size_t ItemCount() const;

    // The members of an object or the items of an array, in order:
    //   for (JsonView::Entries entries(view); entries.Next();) use(entries.Value());
    class Entries;

  private:
    friend class Entries;
    JsonView(std::string_view token, Json::Kind kind, bool escaped)
        : token_(token), kind_(kind), escaped_(escaped) {}

    // A container at the start of `text` whose end is not yet known.
    static JsonView Open(std::string_view text, Json::Kind kind);
    void FindEnd() const;
    // What a walk through this container has learnt: its entries before `pos` are read, and
    // when `closed`, `pos` is just after its closer.
    void Learn(std::string_view walked, std::size_t pos, bool closed) const {
        // Only a walk through this view's own text: it may have been given another value since.
        if (endKnown_ || walked.data() != token_.data()) return;
        if (closed) {
            token_ = token_.substr(0, pos);
            endKnown_ = true;
        } else if (pos > read_) {
            read_ = pos;
        }
    }
    // A string's content with escapes, decoded into `scratch`.
    static std::string_view Decode(std::string_view content, std::string& scratch);

    // The whole value as written, a string's quotes included; for a container whose end is
    // not yet known, from its opener to the end of the text around it.
    mutable std::string_view token_;
    Json::Kind kind_ = Json::Kind::Null;
    bool escaped_ = false;  // a string with a backslash in it
    mutable bool endKnown_ = true;
    mutable std::size_t read_ = 1;  // while the end is not known: the start of an entry, or the closer
};

class JsonView::Entries {
  public:
    explicit Entries(const JsonView& container);
    // The walk tells the container what it learns: a temporary would be gone by then.
    explicit Entries(const JsonView&&) = delete;
    // Moves to the next entry; false after the last.
    bool Next();
    // The member's name as written between its quotes, escapes not decoded: the same text is
    // the same name.
    std::string_view RawName() const { return rawName_; }
    // The member's name, decoded into `scratch` when it has escapes.
    std::string_view Name(std::string& scratch) const {
        return nameEscaped_ ? JsonView::Decode(rawName_, scratch) : rawName_;
    }
    const JsonView& Value() const { return value_; }

  private:
    friend class JsonView;
    // From `pos`, the start of an entry; `scanValues` finds each value's end when it is met
    // instead of leaving it to a walk through the value.
    Entries(const JsonView& container, std::size_t pos, bool scanValues);

    const JsonView* container_;
    std::string_view text_;
    std::size_t pos_;
    bool object_;
    bool scanValues_;
    bool inValue_ = false;  // `value_` starts at `pos_` and is passed on the next move
    std::string_view rawName_;
    bool nameEscaped_ = false;
    JsonView value_;
};

// The same questions asked of a parsed value and of a view, so that a writer is written once
// for both.
inline Json::Kind KindOf(const Json::Value& value) {
    return value.GetKind();
}
inline Json::Kind KindOf(const JsonView& value) {
    return value.Kind();
}
inline bool IsEmptyContainer(const Json::Value& value) {
    return value.IsObject() ? value.Members().empty() : value.IsArray() && value.Items().empty();
}
inline bool IsEmptyContainer(const JsonView& value) {
    return value.IsContainer() && value.Empty();
}
inline std::string_view TextOf(const Json::Value& value, std::string&) {
    return value.Text();
}
inline std::string_view TextOf(const JsonView& value, std::string& scratch) {
    return value.Text(scratch);
}
// Calls visit(name, value) for each member of an object, in order.
template <typename Visit>
void ForEachMember(const Json::Value& object, Visit&& visit) {
    for (const auto& [name, value] : object.Members()) visit(std::string_view(name), value);
}
template <typename Visit>
void ForEachMember(const JsonView& object, Visit&& visit) {
    if (!object.IsObject()) return;
    std::string name;
    for (JsonView::Entries entries(object); entries.Next();) visit(entries.Name(name), entries.Value());
}
// Calls visit(item) for each item of an array, in order.
template <typename Visit>
void ForEachItem(const Json::Value& array, Visit&& visit) {
    for (const Json::Value& item : array.Items()) visit(item);
}
template <typename Visit>
void ForEachItem(const JsonView& array, Visit&& visit) {
    if (!array.IsArray()) return;
    for (JsonView::Entries entries(array); entries.Next();) visit(entries.Value());
}

}  // namespace Korvane::Cli::Output
