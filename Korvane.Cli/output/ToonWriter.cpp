#include "Korvane.Cli/output/ToonWriter.h"

#include <algorithm>
#include <charconv>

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

bool IsContainer(const Json::Value& value) {
    return value.IsObject() || value.IsArray();
}

// U+0080 to U+009F, the C1 controls, are the two bytes C2 80 to C2 9F.
bool IsC1Control(std::string_view text, std::size_t i) {
    return static_cast<unsigned char>(text[i]) == 0xC2 && i + 1 < text.size() &&
           static_cast<unsigned char>(text[i + 1]) >= 0x80 && static_cast<unsigned char>(text[i + 1]) <= 0x9F;
}

bool IsC0OrDel(unsigned char c) {
    return c < 0x20 || c == 0x7F;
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
    out.Write(ToonWriter::Write(root));
    return 0;
}

std::string ToonWriter::Write(const Json::Value& root) {
    std::string out;
    if (root.IsObject()) {
        AppendObject(out, root, 0);
    } else if (root.IsArray()) {
        AppendArray(out, {}, ListItems(root), 0, nullptr);
    } else {
        FormatScalar(out, root);
        out.push_back('\n');
    }
    return out;
}

void ToonWriter::AppendObject(std::string& out, const Json::Value& object, int depth) {
    for (const auto& [name, value] : object.Members()) AppendField(out, name, value, depth);
}

void ToonWriter::AppendField(std::string& out, const std::string& name, const Json::Value& value, int depth) {
    std::string key;
    EncodeKeySegment(key, name);
    const Json::Value* current = &value;
    while (const Json::Member* single = TryGetSingleProperty(*current)) {
        key.push_back('.');
        EncodeKeySegment(key, single->first);
        current = &single->second;
    }
    if (current->IsArray()) {
        AppendArray(out, key, ListItems(*current), depth, nullptr);
        return;
    }
    Indent(out, depth);
    out += key;
    if (current->IsObject()) {
        out += ":\n";
        AppendObject(out, *current, depth + 1);
    } else {
        out += ": ";
        FormatScalar(out, *current);
        out.push_back('\n');
    }
}

void ToonWriter::WriteList(const ListItems& items, OutputTarget& out) {
    std::string buffer;
    AppendArray(buffer, {}, items, 0, &out);
    out.Write(buffer);
}

void ToonWriter::AppendArray(std::string& out, std::string_view key, const ListItems& items, int depth,
                             OutputTarget* target) {
    Indent(out, depth);
    out += key;
    if (items.Empty()) {
        out += key.empty() ? "[]\n" : ": []\n";
        return;
    }
    ArrayShape shape;
    bool first = true;
    items.ForEach([&](const Json::Value& item) {
        if (IsContainer(item)) shape.scalars = false;
        if (first) {
            first = false;
            shape.tabular = item.IsObject() && !item.Members().empty();
            for (const auto& [name, value] : item.Members()) {
                if (!IsIdentifier(name)) shape.tabular = false;
                shape.fields.push_back(name);
            }
        }
        if (!shape.tabular) return;
        const std::vector<Json::Member>& members = item.Members();
        if (!item.IsObject() || members.size() != shape.fields.size()) {
            shape.tabular = false;
            return;
        }
        for (std::size_t i = 0; i < members.size(); ++i)
            if (members[i].first != shape.fields[i] || IsContainer(members[i].second)) shape.tabular = false;
    });
    char count[24];
    out.push_back('[');
    out.append(count, std::to_chars(count, count + sizeof count, items.Size()).ptr);
    out.push_back(']');
    if (shape.scalars) {
        out += ": ";
        bool firstItem = true;
        items.ForEach([&](const Json::Value& item) {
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
        items.ForEach([&](const Json::Value& item) {
            Indent(out, depth + 1);
            Join(out, item.Members(), [&out](const Json::Member& field) { FormatScalar(out, field.second); });
            out.push_back('\n');
            WriteFullBlock(out, target);
        });
    } else {
        out += ":\n";
        items.ForEach([&](const Json::Value& item) {
            AppendListItem(out, item, depth + 1);
            WriteFullBlock(out, target);
        });
    }
}

void ToonWriter::AppendListItem(std::string& out, const Json::Value& element, int depth) {
    if (!IsContainer(element)) {
        Indent(out, depth);
        out += "- ";
        FormatScalar(out, element);
        out.push_back('\n');
        return;
    }
    const std::size_t start = out.size();
    if (element.IsObject()) {
        AppendObject(out, element, depth + 1);
    } else {
        AppendArray(out, {}, ListItems(element), depth + 1, nullptr);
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

const Json::Member* ToonWriter::TryGetSingleProperty(const Json::Value& object) {
    return object.IsObject() && object.Members().size() == 1 ? &object.Members().front() : nullptr;
}

void ToonWriter::FormatScalar(std::string& out, const Json::Value& value) {
    switch (value.GetKind()) {
        case Json::Kind::String:
            EncodeString(out, value.Text());
            return;
        case Json::Kind::Number:
            out += value.Text();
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
    if (text.empty() || Unicode::Trim(text).size() != text.size()) return true;
    if (text == "true" || text == "false" || text == "null" || text.front() == '-' || IsNumericLike(text))
        return true;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (std::string_view("\",:[\\]{}").find(text[i]) != std::string_view::npos) return true;
        if (IsC0OrDel(static_cast<unsigned char>(text[i])) || IsC1Control(text, i)) return true;
    }
    return false;
}

// Quoted when the reader would take it for a number.
bool ToonWriter::IsNumericLike(std::string_view text) {
    return ToonReader::IsNumberToken(text);
}

bool ToonWriter::IsIdentifier(std::string_view text) {
    if (text.empty()) return false;
    std::size_t pos = 0;
    const char32_t first = Unicode::DecodeUtf8(text, pos);
    if (first != U'_' && !Unicode::IsLetter(first)) return false;
    while (pos < text.size()) {
        const char32_t c = Unicode::DecodeUtf8(text, pos);
        if (c != U'_' && !Unicode::IsLetterOrDigit(c)) return false;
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
