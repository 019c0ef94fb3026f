#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "Korvane.Cli/platform/PiecePlan.h"

// The JSON node tree every part of the program shares. Objects keep their members in
// document order, duplicates included; numbers keep their original text, so that what the
// service sends is printed exactly as sent. The same tree is built up for request bodies.
namespace Korvane::Cli::Json {

enum class Kind : std::uint8_t { Null, Boolean, Number, String, Array, Object };

class Value;
using Member = std::pair<std::string, Value>;

class Value {
  public:
    Value() = default;  // null
    // Out of line: inlined, it makes GCC 12 with the sanitizers warn of uninitialized storage.
    Value(Value&& other) noexcept;
    Value(const Value& other) = default;
    Value& operator=(Value&& other) noexcept = default;
    Value& operator=(const Value& other) = default;

    static Value Bool(bool value);
    static Value Number(std::int64_t value);
    // The shortest text that reads back as the same double; a NaN or an infinity throws
    // std::invalid_argument, since JSON cannot hold it.
    static Value Number(double value);
    // A number given by its JSON text; the caller vouches that it is a valid JSON number.
    static Value NumberText(std::string text);
    static Value String(std::string utf8);
    static Value Array(std::vector<Value> items = {});
    static Value Object(std::vector<Member> members = {});

    Kind GetKind() const { return static_cast<Kind>(data_.index()); }
    bool IsNull() const { return GetKind() == Kind::Null; }
    bool IsBool() const { return GetKind() == Kind::Boolean; }
    bool IsNumber() const { return GetKind() == Kind::Number; }
    bool IsString() const { return GetKind() == Kind::String; }
    bool IsArray() const { return GetKind() == Kind::Array; }
    bool IsObject() const { return GetKind() == Kind::Object; }

    // False for anything but true.
    bool AsBool() const;
    // The string's content, or the number's JSON text; empty for the other kinds.
    const std::string& Text() const;

    // Another kind reads as an empty container. Changing the items or members of a null makes
    // it an empty array or object first; of any other kind throws std::logic_error.
    const std::vector<Value>& Items() const;
    std::vector<Value>& Items();
    const std::vector<Member>& Members() const;
    std::vector<Member>& Members();

    // The first member with exactly this name, or null when there is none.
    const Value* Find(std::string_view name) const;
    Value* Find(std::string_view name);
    // Replaces the value of the first member with this name in its place and removes the later
    // ones of that name, or appends a member.
    void Set(std::string_view name, Value value);
    void Push(Value item) { Items().push_back(std::move(item)); }

    // Structural equality; numbers compare by their text.
    friend bool operator==(const Value& a, const Value& b);

  private:
    static constexpr std::size_t Slot(Kind kind) { return static_cast<std::size_t>(kind); }
    // The container of kind K, made from a null first; for changing a tree.
    template <Kind K>
    auto& Container();

    // What the const accessors answer for a value of another kind.
    static const std::string NoText;
    static const std::vector<Value> NoItems;
    static const std::vector<Member> NoMembers;

    // One alternative per kind, in the order of Kind, so that the index is the kind and a
    // node costs a string and a tag (40 bytes with libstdc++).
    std::variant<std::monostate, bool, std::string, std::string, std::vector<Value>, std::vector<Member>>
        data_;
};

inline bool Value::AsBool() const {
    const bool* value = std::get_if<Slot(Kind::Boolean)>(&data_);
    return value != nullptr && *value;
}

inline const std::string& Value::Text() const {
    if (const auto* text = std::get_if<Slot(Kind::String)>(&data_)) return *text;
    if (const auto* text = std::get_if<Slot(Kind::Number)>(&data_)) return *text;
    return NoText;
}

inline const std::vector<Value>& Value::Items() const {
    const auto* items = std::get_if<Slot(Kind::Array)>(&data_);
    return items != nullptr ? *items : NoItems;
}

inline const std::vector<Member>& Value::Members() const {
    const auto* members = std::get_if<Slot(Kind::Object)>(&data_);
    return members != nullptr ? *members : NoMembers;
}

class ParseError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Documents nested deeper than this are refused rather than risking the stack.
constexpr int MaxDepth = 256;

// Whether the reader checks that strings are UTF-8. A caller that has already checked the whole
// text (the HTTP client checks every body) says so and saves a pass over its non-ASCII bytes;
// text from anywhere else is checked.
enum class Utf8 : bool { Check, AlreadyValid };

// How the checks below share out a long list (an array at the top, or a paged result's items):
// the text from its first item on is cut into pieces read at once. What is accepted, and each
// error, are the same as when the text is read in one go.
using CheckPlan = Platform::PiecePlan;

// Parses one JSON value (surrounding white space allowed); throws ParseError with a
// readable message for anything else.
Value Parse(std::string_view text, Utf8 utf8 = Utf8::Check);
// Checks the text as Parse does, throwing the same errors, without building anything.
void Validate(std::string_view text, Utf8 utf8 = Utf8::Check, const CheckPlan& plan = {});
// Checks the text as Validate does (nesting limited to `maxDepth`) and, when it is an array,
// answers the text of each item as written, without the blanks around it; none for another value.
std::optional<std::vector<std::string_view>> ArrayItems(std::string_view text, int maxDepth = MaxDepth,
                                                        Utf8 utf8 = Utf8::Check, const CheckPlan& plan = {});

// The list in checked text: the array as written and each of its items as written, without the
// blanks around them.
struct ListText {
    std::string_view array;
    std::vector<std::string_view> items;
};
// Checks the text as Validate does and answers the list it holds: an array at the top, or the
// array that is the first member named "items" (by its decoded name) of an object at the top, as
// a paged result holds its page; none when there is no such array.
std::optional<ListText> ResultList(std::string_view text, Utf8 utf8 = Utf8::Check,
                                   const CheckPlan& plan = {});

// Scans of text that Validate accepted, at the reader's speed; on any other text they stay within
// it. From just after a string's opening quotation mark to just after its closing one (the end of
// the text when there is none); `escaped` is set when a backslash came on the way.
std::size_t CheckedStringEnd(std::string_view text, std::size_t pos, bool& escaped);
// From a value's first character to just after its last; `escaped` as for a string, set only
// when the value is one.
std::size_t CheckedValueEnd(std::string_view text, std::size_t pos, bool& escaped);

// The one JSON writer: indented (two blanks a level, "name": value) or compact, with the
// program's escaping: '"', '&', '\'', '+', '<', '>', '`', DEL and every non-ASCII character as
// \uXXXX (upper-case hex, surrogate pairs beyond the BMP), short escapes for \\ \b \t \n \f \r.
void Write(std::string& out, const Value& value, bool indented);
// The same text handed to `sink` in pieces of about 64 KB, for documents too large to hold twice.
void Write(const Value& value, bool indented, const std::function<void(std::string_view)>& sink);
// A document that Validate accepted, handed to `sink` in pieces exactly as Write hands on its
// parsed value, without building it. Pieces end between tokens.
void WriteValid(std::string_view validText, bool indented, const std::function<void(std::string_view)>& sink);
// What the coloured writer puts before each kind of token and after every token (terminal
// escapes, say), each at most 16 bytes.
struct TokenColors {
    std::string_view bracket, name, string, number, boolean, null, reset;
};
// The same document indented, each token between its colour and `colors.reset`: each bracket, a
// string (a member's name apart), a number, true or false, null. Punctuation and blanks go as
// they are.
void WriteValidColored(std::string_view validText, const TokenColors& colors,
                       const std::function<void(std::string_view)>& sink);

// Where the writer of checked text stands at a token: its depth, whether each container open
// around it is an object (by depth), and whether it is a member's name.
struct ValidPlace {
    std::size_t depth = 0;
    std::array<bool, MaxDepth + 1> isObject{};
    bool name = false;
};

// A list in a document that Validate accepted, written in pieces: the head, everything before the
// list's first item, then runs of consecutive items, which may be written apart and at once. The
// pieces in order are what WriteValid hands on for the whole document, or WriteValidColored when
// `colors` is given (indented only).
class ValidListWriter {
  public:
    // `items`: the texts of the list's items as they stand in `validText`, in order (ResultList's).
    // The writer keeps the views and `colors`, not their contents.
    ValidListWriter(std::string_view validText, std::span<const std::string_view> items, bool indented,
                    const TokenColors* colors = nullptr);
    // Everything before the first item, or the whole document when the list is empty. Written first:
    // the runs start where it ends.
    void WriteHead(const std::function<void(std::string_view)>& sink);
    // Appends the items [first, first + count) with the comma after each that another follows; after
    // the list's last item, the rest of the document. Changes nothing shared.
    void WriteItems(std::string& out, std::size_t first, std::size_t count) const;

  private:
    std::string_view text_;
    std::span<const std::string_view> items_;
    bool indented_;
    const TokenColors* colors_;
    ValidPlace list_;  // at the first item, once the head is written
};
std::string ToIndented(const Value& value);
std::string ToCompact(const Value& value);
// Appends the string as a quoted, escaped JSON string.
void WriteString(std::string& out, std::string_view utf8);

// True when the text is one JSON number token (optional minus, digits, fraction, exponent).
bool IsNumberText(std::string_view text);
// True when the text is a JSON integer: an optional minus and digits.
bool IsIntegerText(std::string_view text);

}  // namespace Korvane::Cli::Json
