#include "Korvane.Cli/output/ToonWriter.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "Korvane.Cli/output/ByteScan.h"
#include "Korvane.Cli/output/OutputFormatter.h"
#include "Korvane.Cli/output/OutputTarget.h"
#include "Korvane.Cli/output/ToonReader.h"
#include "Korvane.Cli/platform/Unicode.h"

namespace Korvane::Cli::Output {

namespace {

namespace Unicode = Platform::Unicode;

void Indent(std::string& out, int depth) {
    out.append(static_cast<std::size_t>(depth) * 2, ' ');
}

// U+0080 to U+009F, the C1 controls, are the two bytes C2 80 to C2 9F.
bool IsC1Control(std::string_view text, std::size_t i) {
    return static_cast<unsigned char>(text[i]) == 0xC2 && i + 1 < text.size() &&
           static_cast<unsigned char>(text[i + 1]) >= 0x80 && static_cast<unsigned char>(text[i + 1]) <= 0x9F;
}

constexpr bool IsC0OrDel(unsigned char c) {
    return c < 0x20 || c == 0x7F;
}

// The bytes that get a string quoted wherever they stand: the controls, DEL and the ASCII
// characters the reader gives a meaning; and the lead byte of the C1 controls, to look at.
constexpr ByteClasses QuotedBytesTable() {
    ByteClasses quoted{};
    for (unsigned char c = 0; c < 0x80; ++c) quoted[c] = IsC0OrDel(c);
    for (const char c : std::string_view("\",:[\\]{}")) quoted[static_cast<unsigned char>(c)] = 1;
    quoted[0xC2] = 1;
    return quoted;
}
constexpr ByteClasses QuotedBytes = QuotedBytesTable();

// The first characters of what the reader may take for a number: a sign, a digit, a point, the
// first letter of NaN or Infinity, or a character beyond ASCII (one upper-cases to 'I').
constexpr std::array<bool, 0x100> NumberLeadsTable() {
    std::array<bool, 0x100> leads{};
    for (const char c : std::string_view("+-.0123456789nNiI")) leads[static_cast<unsigned char>(c)] = true;
    for (std::size_t c = 0x80; c < 0x100; ++c) leads[c] = true;
    return leads;
}
constexpr std::array<bool, 0x100> NumberLeads = NumberLeadsTable();

bool HasOneMember(const Json::Value& value) {
    return value.IsObject() && value.Members().size() == 1;
}

bool HasOneMember(const JsonView& value) {
    if (!value.IsObject()) return false;
    JsonView::Entries entries(value);
    return entries.Next() && !entries.Next();
}

// Appends each value through `append`, with ',' between them.
template <typename Values, typename Append>
void Join(std::string& out, const Values& values, Append append) {
    bool first = true;
    for (const auto& value : values) {
        if (!first) out.push_back(',');
        first = false;
        append(value);
    }
}

// How an array is written: on one line when it holds scalars only; as a table when every item
// is a non-empty object of scalars with the same names in the same order, all identifiers (the
// fields); else item by item.
struct ArrayShape {
    bool scalars = true;
    bool tabular = true;
    std::vector<std::string> fields;
};

}  // namespace

int OutputFormatter::WriteToon(const Json::Value& root, OutputTarget& out) {
    ToonWriter::WriteDocument(root, out);
    return 0;
}

std::string ToonWriter::Write(const Json::Value& root) {
    std::string out;
    AppendDocument(out, root, nullptr);
    return out;
}

void ToonWriter::WriteDocument(const Json::Value& root, OutputTarget& out) {
    std::string buffer;
    AppendDocument(buffer, root, &out);
    out.Write(buffer);
}

void ToonWriter::WriteDocument(const JsonView& root, OutputTarget& out) {
    std::string buffer;
    AppendDocument(buffer, root, &out);
    out.Write(buffer);
}

template <typename Node>
void ToonWriter::AppendDocument(std::string& out, const Node& root, OutputTarget* target) {
    RenderedNames names;
    if (root.IsObject()) {
        AppendObject(out, root, 0, target, names);
    } else if (root.IsArray()) {
        AppendArray(out, {}, ListItems(root), 0, target, names);
    } else {
        FormatScalar(out, root);
        out.push_back('\n');
    }
}

template <typename Node>
void ToonWriter::AppendObject(std::string& out, const Node& object, int depth, OutputTarget* target,
                              RenderedNames& names) {
    std::size_t position = 0;
    ForEachMember(object, [&](std::string_view name, const Node& value) {
        // The rendered name holds until the next lookup, which comes after it is written.
        const std::string_view key =
            names.Get(static_cast<std::size_t>(depth), position++, name, EncodeKeySegment);
        if (!HasOneMember(value)) return AppendKeyed(out, key, value, depth, target, names);
        std::string chain(key);
        AppendChain(out, chain, value, depth, target, names);
    });
}

template <typename Node>
void ToonWriter::AppendChain(std::string& out, std::string& key, const Node& object, int depth,
                             OutputTarget* target, RenderedNames& names) {
    ForEachMember(object, [&](std::string_view name, const Node& value) {
        key.push_back('.');
        EncodeKeySegment(key, name);
        if (HasOneMember(value)) return AppendChain(out, key, value, depth, target, names);
        AppendKeyed(out, key, value, depth, target, names);
    });
}

template <typename Node>
void ToonWriter::AppendKeyed(std::string& out, std::string_view key, const Node& value, int depth,
                             OutputTarget* target, RenderedNames& names) {
    if (value.IsArray()) {
        AppendArray(out, key, ListItems(value), depth, target, names);
        return;
    }
    Indent(out, depth);
    out += key;
    if (value.IsObject()) {
        out += ":\n";
        AppendObject(out, value, depth + 1, target, names);
    } else {
        out += ": ";
        FormatScalar(out, value);
        out.push_back('\n');
    }
}

void ToonWriter::WriteList(const ListItems& items, OutputTarget& out) {
    std::string buffer;
    RenderedNames names;
    AppendArray(buffer, {}, items, 0, &out, names);
    out.Write(buffer);
}

void ToonWriter::AppendArray(std::string& out, std::string_view key, const ListItems& items, int depth,
                             OutputTarget* target, RenderedNames& names) {
    Indent(out, depth);
    out += key;
    if (items.Empty()) {
        out += key.empty() ? "[]\n" : ": []\n";
        return;
    }
    ArrayShape shape;
    std::size_t count = 0;
    items.ForEachInPlace([&](const auto& item) {
        ++count;
        if (item.IsObject() || item.IsArray()) shape.scalars = false;
        if (count == 1) {
            shape.tabular = item.IsObject() && !IsEmptyContainer(item);
            ForEachMember(item, [&](std::string_view name, const auto&) {
                if (!IsIdentifier(name)) shape.tabular = false;
                shape.fields.emplace_back(name);
            });
        }
        if (!shape.tabular) return;
        std::size_t field = 0;
        ForEachMember(item, [&](std::string_view name, const auto& value) {
            if (field >= shape.fields.size() || name != shape.fields[field] || value.IsObject() ||
                value.IsArray())
                shape.tabular = false;
            ++field;
        });
        if (!item.IsObject() || field != shape.fields.size()) shape.tabular = false;
    });
    char digits[24];
    out.push_back('[');
    out.append(digits, std::to_chars(digits, digits + sizeof digits, count).ptr);
    out.push_back(']');
    if (shape.scalars) {
        out += ": ";
        bool firstItem = true;
        items.ForEachInPlace([&](const auto& item) {
            if (!firstItem) out.push_back(',');
            firstItem = false;
            FormatScalar(out, item);
            WriteFullBlock(out, target);
        });
        out.push_back('\n');
    } else if (shape.tabular) {
        out.push_back('{');
        Join(out, shape.fields, [&out](const std::string& field) { out += field; });
        out += "}:\n";
        items.ForEachInPlace([&](const auto& item) {
            Indent(out, depth + 1);
            bool firstField = true;
            ForEachMember(item, [&](std::string_view, const auto& value) {
                if (!firstField) out.push_back(',');
                firstField = false;
                FormatScalar(out, value);
            });
            out.push_back('\n');
            WriteFullBlock(out, target);
        });
    } else {
        out += ":\n";
        items.ForEachInPlace([&](const auto& item) {
            AppendListItem(out, item, depth + 1, names);
            WriteFullBlock(out, target);
        });
    }
}

template <typename Node>
void ToonWriter::AppendListItem(std::string& out, const Node& element, int depth, RenderedNames& names) {
    if (!element.IsObject() && !element.IsArray()) {
        Indent(out, depth);
        out += "- ";
        FormatScalar(out, element);
        out.push_back('\n');
        return;
    }
    // Nothing is handed on inside the item: its first line takes the dash once it is written.
    const std::size_t start = out.size();
    if (element.IsObject()) {
        AppendObject(out, element, depth + 1, nullptr, names);
    } else {
        AppendArray(out, {}, ListItems(element), depth + 1, nullptr, names);
    }
    if (out.size() == start) {  // an empty object
        Indent(out, depth);
        out += "-\n";
        return;
    }
    // The item's first line, one level deeper, takes the dash in two of its opening blanks.
    const std::size_t dash = start + static_cast<std::size_t>(depth) * 2;
    out[dash] = '-';
    out[dash + 1] = ' ';
}

template <typename Node>
void ToonWriter::FormatScalar(std::string& out, const Node& value) {
    std::string scratch;
    switch (KindOf(value)) {
        case Json::Kind::String:
            EncodeString(out, TextOf(value, scratch));
            return;
        case Json::Kind::Number:
            out += TextOf(value, scratch);
            return;
        case Json::Kind::Boolean:
            out += value.AsBool() ? "true" : "false";
            return;
        default:
            out += "null";
            return;
    }
}

void ToonWriter::EncodeString(std::string& out, std::string_view text) {
    if (!NeedsQuoting(text)) {
        out += text;
        return;
    }
    out.push_back('"');
    Escape(out, text);
    out.push_back('"');
}

void ToonWriter::EncodeKeySegment(std::string& out, std::string_view segment) {
    if (IsIdentifier(segment)) {
        out += segment;
        return;
    }
    out.push_back('"');
    Escape(out, segment);
    out.push_back('"');
}

bool ToonWriter::NeedsQuoting(std::string_view text) {
    if (text.empty()) return true;
    // White space at either end: ASCII above the blank at both ends has none, without a lookup.
    const auto front = static_cast<unsigned char>(text.front());
    const auto back = static_cast<unsigned char>(text.back());
    if (!(front > ' ' && front < 0x80 && back > ' ' && back < 0x80) &&
        Unicode::Trim(text).size() != text.size())
        return true;
    if (text == "true" || text == "false" || text == "null" || front == '-' || IsNumericLike(text))
        return true;
    for (std::size_t i = FindClassed(text, 0, QuotedBytes); i < text.size();
         i = FindClassed(text, i + 1, QuotedBytes))
        if (static_cast<unsigned char>(text[i]) < 0x80 || IsC1Control(text, i)) return true;
    return false;
}

// Quoted when the reader would take it for a number.
bool ToonWriter::IsNumericLike(std::string_view text) {
    return !text.empty() && NumberLeads[static_cast<unsigned char>(text.front())] &&
           ToonReader::IsNumberToken(text);
}

bool ToonWriter::IsIdentifier(std::string_view text) {
    if (text.empty()) return false;
    for (std::size_t pos = 0; pos < text.size();) {
        const bool first = pos == 0;
        const auto byte = static_cast<unsigned char>(text[pos]);
        if (byte < 0x80) {  // ASCII without a lookup
            ++pos;
            const bool letter = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || byte == '_';
            if (!letter && (first || byte < '0' || byte > '9')) return false;
            continue;
        }
        const char32_t c = Unicode::DecodeUtf8(text, pos);
        if (!(first ? Unicode::IsLetter(c) : Unicode::IsLetterOrDigit(c))) return false;
    }
    return true;
}

void ToonWriter::Escape(std::string& out, std::string_view text) {
    constexpr char Hex[] = "0123456789abcdef";
    const auto unicodeEscape = [&out, &Hex](unsigned code) {
        const char escape[6] = {'\\', 'u', '0', '0', Hex[code >> 4], Hex[code & 0xF]};
        out.append(escape, 6);
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Printable ASCII other than the quote and the backslash goes as a run.
        const std::size_t run = i;
        i = FindClassed(text, i, EscapedInQuotes);
        out.append(text.substr(run, i - run));
        if (i == text.size()) break;
        const char c = text[i];
        switch (c) {
            case '\t':
                out += "\\t";
                continue;
            case '\n':
                out += "\\n";
                continue;
            case '\r':
                out += "\\r";
                continue;
            case '"':
                out += "\\\"";
                continue;
            case '\\':
                out += "\\\\";
                continue;
            default:
                break;
        }
        if (IsC0OrDel(static_cast<unsigned char>(c))) {
            unicodeEscape(static_cast<unsigned char>(c));
        } else if (IsC1Control(text, i)) {
            unicodeEscape(static_cast<unsigned char>(text[++i]));
        } else {
            out.push_back(c);
        }
    }
}

}  // namespace Korvane::Cli::Output
