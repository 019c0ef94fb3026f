#include "Korvane.Cli/input/ToonReader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <utility>

#include "Korvane.Cli/platform/Unicode.h"

namespace Korvane::Cli::Input {

namespace {

namespace Unicode = Platform::Unicode;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsBlank(std::string_view text) {
    return Unicode::TrimStart(text).empty();
}

std::string_view DropOneBlank(std::string_view text) {
    return text.starts_with(' ') ? text.substr(1) : text;
}

// The first of `chars` at or after `from` that stands outside quotation marks; inside them a
// backslash keeps the next character, so an escaped quotation mark does not end the quotes.
std::size_t FindOutsideQuotes(std::string_view text, std::size_t from, std::string_view chars) {
    bool quoted = false;
    for (std::size_t i = from; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted && c == '\\') {
            ++i;
        } else if (c == '"') {
            quoted = !quoted;
        } else if (!quoted && chars.find(c) != std::string_view::npos) {
            return i;
        }
    }
    return std::string_view::npos;
}

enum class NumberForm { None, Integer, Decimal, NonFinite };

NumberForm ClassifyNumber(std::string_view token) {
    const std::string_view body = token.starts_with('+') || token.starts_with('-') ? token.substr(1) : token;
    if (!body.empty() && !IsDigit(body.front()) && body.front() != '.')
        return Unicode::EqualsIgnoreCase(body, "NaN") || Unicode::EqualsIgnoreCase(body, "Infinity")
                   ? NumberForm::NonFinite
                   : NumberForm::None;
    std::size_t i = 0, digits = 0;
    const auto skipDigits = [&] {
        const std::size_t start = i;
        while (i < body.size() && IsDigit(body[i])) ++i;
        return i - start;
    };
    digits += skipDigits();
    bool integer = true;
    if (i < body.size() && body[i] == '.') {
        ++i;
        integer = false;
        digits += skipDigits();
    }
    if (digits == 0) return NumberForm::None;
    if (i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
        ++i;
        integer = false;
        if (i < body.size() && (body[i] == '+' || body[i] == '-')) ++i;
        if (skipDigits() == 0) return NumberForm::None;
    }
    if (i != body.size()) return NumberForm::None;
    return integer ? NumberForm::Integer : NumberForm::Decimal;
}

// A number outside the range of a double is either too large or too small; the decimal
// exponent of its first significant digit tells which. `number` has no '+' and is well formed.
bool IsTooLarge(std::string_view number) {
    std::int64_t magnitude = 0;
    bool afterPoint = false, significant = false;
    std::size_t i = number.starts_with('-') ? 1 : 0;
    for (; i < number.size() && number[i] != 'e' && number[i] != 'E'; ++i) {
        if (number[i] == '.') {
            afterPoint = true;
        } else if (!afterPoint && (significant || number[i] != '0')) {
            significant = true;
            ++magnitude;
        } else if (afterPoint && !significant) {
            if (number[i] != '0')
                significant = true;
            else
                --magnitude;
        }
    }
    std::int64_t exponent = 0;
    if (i < number.size()) {
        const bool negative = number[i + 1] == '-';
        for (i += (number[i + 1] == '-' || number[i + 1] == '+') ? 2 : 1; i < number.size(); ++i)
            exponent = std::min<std::int64_t>(exponent * 10 + (number[i] - '0'), 1'000'000);
        if (negative) exponent = -exponent;
    }
    return magnitude + exponent > 0;
}

void ExpectFinite(bool finite, std::string_view token) {
    ToonReader::Expect(finite, token, " is not a finite number, which JSON cannot hold");
}

Json::Value ToNumber(std::string_view token, NumberForm form) {
    ExpectFinite(form != NumberForm::NonFinite, token);
    const std::string_view text = token.starts_with('+') ? token.substr(1) : token;
    const char* end = text.data() + text.size();
    if (form == NumberForm::Integer) {
        std::int64_t value = 0;
        if (std::from_chars(text.data(), end, value).ec == std::errc{}) return Json::Value::Number(value);
        // Beyond 64 bits it is read as a floating-point number.
    }
    double value = 0;
    if (std::from_chars(text.data(), end, value).ec == std::errc::result_out_of_range) {
        ExpectFinite(!IsTooLarge(text), token);
        value = text.starts_with('-') ? -0.0 : 0.0;
    }
    return Json::Value::Number(value);
}

constexpr bool IsHighSurrogate(std::uint32_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
constexpr bool IsLowSurrogate(std::uint32_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// The code unit of the four characters at `pos`, or none when fewer than four are left.
std::optional<std::uint32_t> ReadHexUnit(std::string_view text, std::size_t pos) {
    if (text.size() - pos < 4) return std::nullopt;
    std::uint32_t unit = 0;
    const char* begin = text.data() + pos;
    const auto [ptr, ec] = std::from_chars(begin, begin + 4, unit, 16);
    ToonReader::Expect(ec == std::errc{} && ptr == begin + 4, "a \\u escape needs four hexadecimal digits");
    return unit;
}

}  // namespace

// The tree under construction. Objects keep an index of their members, so that dotted keys
// reach an existing member without a linear search.
struct ToonReader::Node {
    bool IsObject = false;
    Json::Value Leaf;  // everything but an object
    std::vector<std::pair<std::string, Node>> Members;
    std::unordered_map<std::string, std::size_t> Index;

    Node() = default;
    explicit Node(Json::Value value) : Leaf(std::move(value)) {}
    static Node Object() {
        Node node;
        node.IsObject = true;
        return node;
    }

    Node& Member(const std::string& name) {
        const auto [it, added] = Index.try_emplace(name, Members.size());
        if (added) Members.emplace_back(name, Node());
        return Members[it->second].second;
    }

    Json::Value ToValue() && {
        if (!IsObject) return std::move(Leaf);
        std::vector<Json::Member> members;
        members.reserve(Members.size());
        for (auto& [name, member] : Members)
            members.emplace_back(std::move(name), std::move(member).ToValue());
        return Json::Value::Object(std::move(members));
    }
};

class ToonReader::Parser {
  public:
    explicit Parser(std::vector<Line> lines) : Lines(std::move(lines)) {}

    Json::Value ParseRoot();

    std::vector<Line> Lines;
    std::size_t Pos = 0;
    bool End() const { return Pos >= Lines.size(); }

  private:
    struct Header {
        std::size_t Count = 0;
        char Delimiter = ',';
        std::optional<std::vector<std::string>> Fields;
        std::string_view InlineValues;
    };

    // Counts the containers around the value being read, so that deep input is refused
    // before it can exhaust the stack.
    class Nesting {
      public:
        Nesting(std::size_t& level, std::size_t by) : level_(level), by_(by) {
            constexpr auto limit = static_cast<std::size_t>(Json::MaxDepth);
            Expect(by <= limit - level, "nesting deeper than ", limit, " levels");
            level_ += by;
        }
        Nesting(const Nesting&) = delete;
        Nesting& operator=(const Nesting&) = delete;
        ~Nesting() { level_ -= by_; }

      private:
        std::size_t& level_;
        std::size_t by_;
    };

    // An empty object or array is a level of its own, though nothing is read inside it.
    void ExpectRoomForEmptyContainer() { const Nesting level(nesting_, 1); }

    Node ParseObject(std::size_t depth);
    Json::Value ParseArrayValue(std::size_t depth, std::string_view header);
    Json::Value ParseListItem(std::size_t depth);
    static Header ParseHeader(std::string_view header);
    void ReadRows(std::size_t depth, const Header& header, std::vector<Json::Value>& items);

    std::size_t nesting_ = 0;
};

std::string ToonReader::ToJson(std::string_view text) {
    // Bytes that are not UTF-8 would reach the request as U+FFFD: not what the file said.
    std::size_t lineNumber = 1;
    for (std::size_t pos = 0; pos < text.size();) {
        if (text[pos] == '\n') ++lineNumber;
        bool valid;
        Unicode::DecodeUtf8(text, pos, valid);
        Expect(valid, "line ", lineNumber, " is not valid UTF-8");
    }
    std::vector<Line> lines = Tokenize(text);
    if (lines.empty()) return "{}";
    Parser parser(std::move(lines));
    return Json::ToIndented(parser.ParseRoot());
}

std::vector<ToonReader::Line> ToonReader::Tokenize(std::string_view text) {
    std::vector<Line> lines;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view piece = text.substr(start, end - start);
        if (piece.ends_with('\r')) piece.remove_suffix(1);
        if (!IsBlank(piece)) {
            const std::size_t blanks = piece.find_first_not_of(' ');
            lines.push_back({blanks / 2, piece.substr(blanks)});
        }
        start = end + 1;
    }
    return lines;
}

bool ToonReader::IsNumberToken(std::string_view token) {
    return ClassifyNumber(token) != NumberForm::None;
}

Json::Value ToonReader::Parser::ParseRoot() {
    const Line first = Lines.front();
    if (first.Content == "[]" && Lines.size() == 1) return Json::Value::Array();
    if (first.Content.starts_with('[')) {
        Json::Value root = ParseArrayValue(first.Indent, first.Content);
        Expect(End(), "Unexpected trailing content after root array");
        return root;
    }
    // Lines after the root object that do not belong to it are ignored.
    if (TrySplitField(first.Content)) return ParseObject(0).ToValue();
    Expect(Lines.size() == 1, "Multiple root primitives");
    return ParseScalarToken(first.Content);
}

ToonReader::Node ToonReader::Parser::ParseObject(std::size_t depth) {
    const Nesting nesting(nesting_, 1);
    Node object = Node::Object();
    while (!End() && Lines[Pos].Indent == depth) {
        const std::optional<Field> field = TrySplitField(Lines[Pos].Content);
        if (!field) break;
        const std::vector<std::string> segments = ParseKeyPath(field->Key);
        const Nesting path(nesting_, segments.size() - 1);
        Node value;
        if (field->Rest.starts_with('[')) {
            value = Node(ParseArrayValue(depth, field->Rest));
        } else {
            const std::string_view text = DropOneBlank(field->Rest.substr(1));
            ++Pos;
            if (text == "[]") {
                ExpectRoomForEmptyContainer();
                value = Node(Json::Value::Array());
            } else if (!IsBlank(text)) {
                value = Node(ParseScalarToken(text));
            } else if (!End() && Lines[Pos].Indent > depth) {
                value = ParseObject(depth + 1);
            } else {
                ExpectRoomForEmptyContainer();
                value = Node::Object();
            }
        }
        AssignPath(object, segments, std::move(value));
    }
    return object;
}

ToonReader::Parser::Header ToonReader::Parser::ParseHeader(std::string_view header) {
    const std::size_t close = header.find(']');
    Expect(close != std::string_view::npos, "Malformed array header: ", header);
    const std::string_view inner = header.substr(1, close - 1);
    Header result;
    std::size_t digits = 0;
    while (digits < inner.size() && IsDigit(inner[digits])) ++digits;
    std::int32_t count = 0;
    Expect(digits == 0 || std::from_chars(inner.data(), inner.data() + digits, count).ec == std::errc{},
           "Array count is too large: ", inner.substr(0, digits));
    result.Count = static_cast<std::size_t>(count);
    const std::string_view delimiter = inner.substr(digits);
    if (delimiter == "|" || delimiter == "\t") {
        result.Delimiter = delimiter.front();
    } else if (!delimiter.empty()) {
        throw ToonFormatError("Unknown delimiter in array header: [" + std::string(inner) + "]");
    }
    std::size_t pos = close + 1;
    if (pos < header.size() && header[pos] == '{') {
        const std::size_t brace = header.find('}', pos);
        Expect(brace != std::string_view::npos, "Malformed tabular header: ", header);
        auto& fields = result.Fields.emplace();
        for (std::string_view name :
             SplitDelimited(header.substr(pos + 1, brace - pos - 1), result.Delimiter))
            fields.push_back(UnquoteToken(name));
        pos = brace + 1;
    }
    Expect(pos < header.size() && header[pos] == ':', "Array header missing ':': ", header);
    result.InlineValues = DropOneBlank(header.substr(pos + 1));
    return result;
}

Json::Value ToonReader::Parser::ParseArrayValue(std::size_t depth, std::string_view headerText) {
    const Nesting nesting(nesting_, 1);
    const Header header = ParseHeader(headerText);
    ++Pos;
    std::vector<Json::Value> items;
    if (!header.InlineValues.empty()) {
        for (std::string_view value : SplitDelimited(header.InlineValues, header.Delimiter))
            items.push_back(ParseScalarToken(value));
    } else if (header.Fields) {
        ReadRows(depth, header, items);
    } else {
        while (!End() && Lines[Pos].Indent == depth + 1 && Lines[Pos].Content.starts_with('-'))
            items.push_back(ParseListItem(depth + 1));
    }
    Expect(items.size() == header.Count, "Array declares ", header.Count, " item(s) but ", items.size(),
           " were found");
    return Json::Value::Array(std::move(items));
}

void ToonReader::Parser::ReadRows(std::size_t depth, const Header& header, std::vector<Json::Value>& items) {
    // A repeated field name sets the same member again, as a repeated key would.
    const std::vector<std::string>& fields = *header.Fields;
    std::vector<std::size_t> slot(fields.size());
    std::vector<std::string_view> names;
    std::unordered_map<std::string_view, std::size_t> seen;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const auto [it, added] = seen.try_emplace(fields[i], names.size());
        if (added) names.push_back(fields[i]);
        slot[i] = it->second;
    }
    // A list item ("-" or "- …") ends the rows; any other line is a row, so that a row that
    // begins with a negative number is still read as one.
    const auto isRow = [&] {
        if (End() || Lines[Pos].Indent != depth + 1) return false;
        const std::string_view content = Lines[Pos].Content;
        return content != "-" && !content.starts_with("- ");
    };
    for (; isRow(); ++Pos) {
        ExpectRoomForEmptyContainer();  // each row is an object
        const std::vector<std::string_view> values = SplitDelimited(Lines[Pos].Content, header.Delimiter);
        Expect(values.size() == fields.size(), "Row has ", values.size(), " value(s) but header declares ",
               fields.size(), " field(s)");
        std::vector<Json::Member> members;
        members.reserve(names.size());
        for (std::string_view name : names) members.emplace_back(std::string(name), Json::Value());
        for (std::size_t i = 0; i < values.size(); ++i) members[slot[i]].second = ParseScalarToken(values[i]);
        items.push_back(Json::Value::Object(std::move(members)));
    }
}

Json::Value ToonReader::Parser::ParseListItem(std::size_t depth) {
    const std::string_view content = Lines[Pos].Content;
    if (content == "-") {
        ExpectRoomForEmptyContainer();
        ++Pos;
        return Json::Value::Object();
    }
    Expect(content.starts_with("- "), "Malformed list item: ", content);
    const std::string_view item = content.substr(2);
    if (item == "[]") {
        ExpectRoomForEmptyContainer();
        ++Pos;
        return Json::Value::Array();
    }
    // An array header or a first member on the dash line is read as if it stood on a line
    // of its own, one level deeper, where the item's further lines are.
    if (item.starts_with('[')) {
        Lines[Pos] = {depth + 1, item};
        return ParseArrayValue(depth + 1, item);
    }
    if (TrySplitField(item)) {
        Lines[Pos] = {depth + 1, item};
        return ParseObject(depth + 1).ToValue();
    }
    ++Pos;
    return ParseScalarToken(item);
}

std::optional<ToonReader::Field> ToonReader::TrySplitField(std::string_view content) {
    const std::size_t split = FindOutsideQuotes(content, 0, ":[");
    if (split == std::string_view::npos) return std::nullopt;
    const std::string_view key = Unicode::Trim(content.substr(0, split));
    if (key.empty()) return std::nullopt;
    return Field{key, content.substr(split)};
}

std::vector<std::string> ToonReader::ParseKeyPath(std::string_view key) {
    std::vector<std::string> segments(1);
    for (std::size_t i = 0; i < key.size();) {
        if (key[i] == '"') {
            i = ReadQuoted(key, i, segments.back());
        } else {
            if (key[i] == '.')
                segments.emplace_back();
            else
                segments.back().push_back(key[i]);
            ++i;
        }
    }
    return segments;
}

void ToonReader::AssignPath(Node& object, const std::vector<std::string>& segments, Node value) {
    Node* target = &object;
    for (std::size_t i = 0; i + 1 < segments.size(); ++i) {
        Node& member = target->Member(segments[i]);
        if (!member.IsObject) member = Node::Object();
        target = &member;
    }
    target->Member(segments.back()) = std::move(value);
}

Json::Value ToonReader::ParseScalarToken(std::string_view token) {
    const std::string_view text = Unicode::Trim(token);
    if (text.empty() || text == "null") return Json::Value();
    if (text.starts_with('"')) return Json::Value::String(UnquoteToken(text));
    if (text == "true" || text == "false") return Json::Value::Bool(text == "true");
    if (const NumberForm form = ClassifyNumber(text); form != NumberForm::None) return ToNumber(text, form);
    return Json::Value::String(std::string(text));
}

std::string ToonReader::UnquoteToken(std::string_view token) {
    const std::string_view text = Unicode::Trim(token);
    if (!text.starts_with('"')) return std::string(text);
    std::string out;
    ReadQuoted(text, 0, out);
    return out;
}

std::size_t ToonReader::ReadQuoted(std::string_view text, std::size_t open, std::string& out) {
    std::size_t i = open + 1;
    while (i < text.size()) {
        const std::size_t stop = std::min(text.find_first_of("\"\\", i), text.size());
        out.append(text.substr(i, stop - i));
        i = stop;
        if (i == text.size()) break;
        if (text[i] == '"') return i + 1;
        if (i + 1 == text.size()) {  // a backslash at the very end stays
            out.push_back('\\');
            return text.size();
        }
        const char escaped = text[i + 1];
        i += 2;
        switch (escaped) {
            case 'n':
                out.push_back('\n');
                break;
            case 'r':
                out.push_back('\r');
                break;
            case 't':
                out.push_back('\t');
                break;
            case 'u': {
                const std::optional<std::uint32_t> unit = ReadHexUnit(text, i);
                if (!unit) {
                    out.push_back('u');
                    break;
                }
                i += 4;
                char32_t codePoint = *unit;
                if (IsHighSurrogate(*unit) && text.substr(i, 2) == "\\u") {
                    if (const auto low = ReadHexUnit(text, i + 2); low && IsLowSurrogate(*low)) {
                        codePoint = 0x10000 + ((*unit - 0xD800) << 10) + (*low - 0xDC00);
                        i += 6;
                    }
                }
                // UTF-8 cannot hold a surrogate on its own.
                if (IsHighSurrogate(codePoint) || IsLowSurrogate(codePoint))
                    codePoint = Unicode::ReplacementCharacter;
                Unicode::AppendUtf8(out, codePoint);
                break;
            }
            default:
                out.push_back(escaped);
                break;  // \" and \\ among them
        }
    }
    return i;
}

std::vector<std::string_view> ToonReader::SplitDelimited(std::string_view text, char delimiter) {
    std::vector<std::string_view> values;
    const std::string_view delimiters(&delimiter, 1);
    std::size_t start = 0;
    for (std::size_t split; (split = FindOutsideQuotes(text, start, delimiters)) != std::string_view::npos;
         start = split + 1)
        values.push_back(text.substr(start, split - start));
    values.push_back(text.substr(start));
    return values;
}

}  // namespace Korvane::Cli::Input
