#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

    Kind GetKind() const { return kind_; }
    bool IsNull() const { return kind_ == Kind::Null; }
    bool IsBool() const { return kind_ == Kind::Boolean; }
    bool IsNumber() const { return kind_ == Kind::Number; }
    bool IsString() const { return kind_ == Kind::String; }
    bool IsArray() const { return kind_ == Kind::Array; }
    bool IsObject() const { return kind_ == Kind::Object; }

    bool AsBool() const { return boolean_; }
    // The string's content, or the number's JSON text.
    const std::string& Text() const { return text_; }

    const std::vector<Value>& Items() const { return items_; }
    std::vector<Value>& Items() { return items_; }
    const std::vector<Member>& Members() const { return members_; }
    std::vector<Member>& Members() { return members_; }

    // The first member with exactly this name, or null when there is none.
    const Value* Find(std::string_view name) const;
    Value* Find(std::string_view name);
    // Replaces the value of the first member with this name in its place, or appends one.
    void Set(std::string_view name, Value value);
    void Push(Value item) { items_.push_back(std::move(item)); }

    // Structural equality; numbers compare by their text.
    friend bool operator==(const Value& a, const Value& b);

private:
    Kind kind_ = Kind::Null;
    bool boolean_ = false;
    std::string text_;
    std::vector<Value> items_;
    std::vector<Member> members_;
};

class ParseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Documents nested deeper than this are refused rather than risking the stack.
constexpr int MaxDepth = 256;

// Parses one JSON value (surrounding white space allowed); throws ParseError with a
// readable message for anything else.
Value Parse(std::string_view text);

// The one JSON writer: indented (two blanks a level, "name": value) or compact, with the
// program's escaping: '"', '&', '\'', '+', '<', '>', '`', DEL and every non-ASCII character as
// \uXXXX (upper-case hex, surrogate pairs beyond the BMP), short escapes for \\ \b \t \n \f \r.
void Write(std::string& out, const Value& value, bool indented);
std::string ToIndented(const Value& value);
std::string ToCompact(const Value& value);
// Appends the string as a quoted, escaped JSON string.
void WriteString(std::string& out, std::string_view utf8);

// True when the text is one JSON number token (optional minus, digits, fraction, exponent).
bool IsNumberText(std::string_view text);
// True when the text is a JSON integer: an optional minus and digits.
bool IsIntegerText(std::string_view text);

}  // namespace Korvane::Cli::Json
