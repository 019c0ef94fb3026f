#include "Korvane.Cli/output/ToonWriter.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <span>
#include <type_traits>

#include "Korvane.Cli/input/ToonReader.h"
#include "Korvane.Cli/output/ByteScan.h"
#include "Korvane.Cli/output/ChunkedList.h"
#include "Korvane.Cli/output/ItemsInOrder.h"
#include "Korvane.Cli/output/OutputFormatter.h"
#include "Korvane.Cli/output/OutputTarget.h"
#include "Korvane.Cli/output/PagedResult.h"
#include "Korvane.Cli/output/TextBuffer.h"
#include "Korvane.Cli/platform/Unicode.h"

namespace Korvane::Cli::Output {

namespace {

namespace Unicode = Platform::Unicode;

void Indent(TextBuffer& out, int depth) {
    out.AppendBlanks(static_cast<std::size_t>(depth) * 2);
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
void Join(TextBuffer& out, const Values& values, Append append) {
    bool first = true;
    for (const auto& value : values) {
        if (!first) out.Append(',');
        first = false;
        append(value);
    }
}

// A name that needs no quotes: a letter or '_', then letters, digits and '_'.
bool IsIdentifier(std::string_view text) {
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

// How an array is written: on one line when it holds scalars only; as a table when every item
// is a non-empty object of scalars with the same names in the same order, all identifiers (the
// fields); else item by item. Each item is told apart from the others, so that a run of items
// answers its own fit and the runs' fits are folded in order.
struct ItemsFit {
    bool scalars = true;
    bool tabular = true;

    // What an item, after those taken so far, leaves of the shape the fields head.
    template <typename Node>
    void Take(const Node& item, const std::vector<std::string>& fields) {
        if (item.IsObject() || item.IsArray()) scalars = false;
        if (!tabular) return;
        std::size_t field = 0;
        ForEachMember(item, [&](std::string_view name, const auto& value) {
            if (field >= fields.size() || name != fields[field] || value.IsObject() || value.IsArray())
                tabular = false;
            ++field;
        });
        if (!item.IsObject() || field != fields.size()) tabular = false;
    }
    void Fold(const ItemsFit& run) {
        scalars = scalars && run.scalars;
        tabular = tabular && run.tabular;
    }
    // Whether no item can change the shape any more.
    bool Settled() const { return !scalars && !tabular; }
};

struct ArrayShape {
    std::size_t count = 0;
    std::vector<std::string> fields;
    ItemsFit fit;

    // The fields the first item heads a table with, if it can.
    template <typename Node>
    void Head(const Node& first) {
        fit.tabular = first.IsObject() && !IsEmptyContainer(first);
        ForEachMember(first, [&](std::string_view name, const auto&) {
            if (!IsIdentifier(name)) fit.tabular = false;
            fields.emplace_back(name);
        });
    }
};

// The shape of a list that is not empty. The checked texts of a list at the top are looked at
// in chunks, on worker threads when the list is long, their fits folded in order.
ArrayShape ShapeOf(const ListItems& items) {
    ArrayShape shape;
    if (const auto texts = items.ItemTexts()) {
        shape.count = texts->size();
        shape.Head(JsonView(texts->front()));
        const ItemsFit headed = shape.fit;
        ForEachChunkInOrder(
            *texts,
            [&fields = shape.fields, headed](std::span<const std::string_view> chunk, std::size_t) {
                ItemsFit fit = headed;
                for (const std::string_view text : chunk) {
                    fit.Take(JsonView(text), fields);
                    if (fit.Settled()) break;
                }
                return fit;
            },
            [&shape](ItemsFit&& fit) { shape.fit.Fold(fit); });
        return shape;
    }
    items.ForEachInPlace([&](const auto& item) {
        if (shape.count == 0) shape.Head(item);
        ++shape.count;
        shape.fit.Take(item, shape.fields);
    });
    return shape;
}

}  // namespace

int OutputFormatter::WriteToon(const Json::Value& root, OutputTarget& out) {
    ToonWriter::WriteDocument(root, out);
    return 0;
}

std::string ToonWriter::Write(const Json::Value& root) {
    std::string text;
    {
        TextBuffer out(text);
        AppendDocument(out, root, nullptr);
    }
    return text;
}

void ToonWriter::WriteDocument(const Json::Value& root, OutputTarget& out) {
    std::string text;
    TextBuffer buffer(text);
    AppendDocument(buffer, root, &out);
    buffer.Flush(out);
}

void ToonWriter::WriteDocument(const JsonView& root, OutputTarget& out) {
    std::string text;
    TextBuffer buffer(text);
    AppendDocument(buffer, root, &out);
    buffer.Flush(out);
}

void ToonWriter::WriteDocument(const PagedResult& paged, OutputTarget& out) {
    std::string text;
    TextBuffer buffer(text);
    RenderedNames names;
    AppendObject(buffer, paged.Root(), 0, &out, names, &paged);
    buffer.Flush(out);
}

template <typename Node>
void ToonWriter::AppendDocument(TextBuffer& out, const Node& root, OutputTarget* target) {
    RenderedNames names;
    if (root.IsObject()) {
        AppendObject(out, root, 0, target, names);
    } else if (root.IsArray()) {
        AppendArray(out, {}, ListItems(root), 0, target, names);
    } else {
        FormatScalar(out, root);
        out.Append('\n');
    }
}

template <typename Node, typename Paged>
void ToonWriter::AppendObject(TextBuffer& out, const Node& object, int depth, OutputTarget* target,
                              RenderedNames& names, Paged paged) {
    std::size_t position = 0;
    ForEachMember(object, [&](std::string_view name, const Node& value) {
        // The rendered name holds until the next lookup, which comes after it is written.
        const std::string_view key = names.Get(static_cast<std::size_t>(depth), position++, name, RenderKey);
        if constexpr (std::is_same_v<Paged, const PagedResult*>) {
            if (paged->IsList(value)) return AppendArray(out, key, paged->Items(), depth, target, names);
        }
        if (!HasOneMember(value)) return AppendKeyed(out, key, value, depth, target, names);
        std::string chainText;
        TextBuffer chain(chainText);
        chain.Append(key);
        AppendChain(out, chain, value, depth, target, names);
    });
}

template <typename Node>
void ToonWriter::AppendChain(TextBuffer& out, TextBuffer& key, const Node& object, int depth,
                             OutputTarget* target, RenderedNames& names) {
    ForEachMember(object, [&](std::string_view name, const Node& value) {
        key.Append('.');
        EncodeKeySegment(key, name);
        if (HasOneMember(value)) return AppendChain(out, key, value, depth, target, names);
        AppendKeyed(out, key.View(), value, depth, target, names);
    });
}

template <typename Node>
inline void ToonWriter::AppendKeyed(TextBuffer& out, std::string_view key, const Node& value, int depth,
                                    OutputTarget* target, RenderedNames& names) {
    if (value.IsArray()) {
        AppendArray(out, key, ListItems(value), depth, target, names);
        return;
    }
    Indent(out, depth);
    out.Append(key);
    if (value.IsObject()) {
        out.Append(":\n");
        AppendObject(out, value, depth + 1, target, names);
    } else {
        out.Append(": ");
        FormatScalar(out, value);
        out.Append('\n');
    }
}

void ToonWriter::WriteList(const ListItems& items, OutputTarget& out) {
    std::string text;
    TextBuffer buffer(text);
    RenderedNames names;
    AppendArray(buffer, {}, items, 0, &out, names);
    buffer.Flush(out);
}

void ToonWriter::AppendArray(TextBuffer& out, std::string_view key, const ListItems& items, int depth,
                             OutputTarget* target, RenderedNames& names) {
    Indent(out, depth);
    out.Append(key);
    if (items.Empty()) {
        out.Append(key.empty() ? "[]\n" : ": []\n");
        return;
    }
    const ArrayShape shape = ShapeOf(items);
    char digits[24];
    out.Append('[');
    out.Append(
        std::string_view(digits, std::to_chars(digits, digits + sizeof digits, shape.count).ptr - digits));
    out.Append(']');
    if (shape.fit.scalars) {
        out.Append(": ");
        AppendItemsInOrder(
            out, items, target, names,
            [](TextBuffer& run, const auto& item, std::size_t index, RenderedNames&, OutputTarget*) {
                if (index > 0) run.Append(',');
                FormatScalar(run, item);
            });
        out.Append('\n');
    } else if (shape.fit.tabular) {
        out.Append('{');
        Join(out, shape.fields, [&out](const std::string& field) { out.Append(field); });
        out.Append("}:\n");
        AppendItemsInOrder(
            out, items, target, names,
            [depth](TextBuffer& run, const auto& item, std::size_t, RenderedNames&, OutputTarget*) {
                Indent(run, depth + 1);
                bool firstField = true;
                ForEachMember(item, [&](std::string_view, const auto& value) {
                    if (!firstField) run.Append(',');
                    firstField = false;
                    FormatScalar(run, value);
                });
                run.Append('\n');
            });
    } else {
        out.Append(":\n");
        AppendItemsInOrder(out, items, target, names,
                           [depth](TextBuffer& run, const auto& item, std::size_t, RenderedNames& runNames,
                                   OutputTarget*) { AppendListItem(run, item, depth + 1, runNames); });
    }
}

template <typename Node>
void ToonWriter::AppendListItem(TextBuffer& out, const Node& element, int depth, RenderedNames& names) {
    if (!element.IsObject() && !element.IsArray()) {
        Indent(out, depth);
        out.Append("- ");
        FormatScalar(out, element);
        out.Append('\n');
        return;
    }
    // Nothing is handed on inside the item: its first line takes the dash once it is written.
    const std::size_t start = out.Size();
    if (element.IsObject()) {
        AppendObject(out, element, depth + 1, nullptr, names);
    } else {
        AppendArray(out, {}, ListItems(element), depth + 1, nullptr, names);
    }
    if (out.Size() == start) {  // an empty object
        Indent(out, depth);
        out.Append("-\n");
        return;
    }
    // The item's first line, one level deeper, takes the dash in two of its opening blanks.
    const std::size_t dash = start + static_cast<std::size_t>(depth) * 2;
    out[dash] = '-';
    out[dash + 1] = ' ';
}

template <typename Node>
inline void ToonWriter::FormatScalar(TextBuffer& out, const Node& value) {
    std::string scratch;
    switch (KindOf(value)) {
        case Json::Kind::String:
            EncodeString(out, TextOf(value, scratch));
            return;
        case Json::Kind::Number:
            out.Append(TextOf(value, scratch));
            return;
        case Json::Kind::Boolean:
            out.Append(value.AsBool() ? "true" : "false");
            return;
        default:
            out.Append("null");
            return;
    }
}

inline void ToonWriter::EncodeString(TextBuffer& out, std::string_view text) {
    if (!NeedsQuoting(text)) {
        out.Append(text);
        return;
    }
    out.Append('"');
    Escape(out, text);
    out.Append('"');
}

void ToonWriter::RenderKey(std::string& text, std::string_view name) {
    TextBuffer out(text);
    EncodeKeySegment(out, name);
}

void ToonWriter::EncodeKeySegment(TextBuffer& out, std::string_view segment) {
    if (IsIdentifier(segment)) {
        out.Append(segment);
        return;
    }
    out.Append('"');
    Escape(out, segment);
    out.Append('"');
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
           Input::ToonReader::IsNumberToken(text);
}

void ToonWriter::Escape(TextBuffer& out, std::string_view text) {
    static constexpr char Hex[] = "0123456789abcdef";
    const auto unicodeEscape = [&out](unsigned code) {
        const char escape[6] = {'\\', 'u', '0', '0', Hex[code >> 4], Hex[code & 0xF]};
        out.Append(std::string_view(escape, 6));
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Printable ASCII other than the quote and the backslash goes as a run.
        const std::size_t run = i;
        i = FindClassed(text, i, EscapedInQuotes);
        out.Append(text.substr(run, i - run));
        if (i == text.size()) break;
        const char c = text[i];
        switch (c) {
            case '\t':
                out.Append("\\t");
                continue;
            case '\n':
                out.Append("\\n");
                continue;
            case '\r':
                out.Append("\\r");
                continue;
            case '"':
                out.Append("\\\"");
                continue;
            case '\\':
                out.Append("\\\\");
                continue;
            default:
                break;
        }
        if (IsC0OrDel(static_cast<unsigned char>(c))) {
            unicodeEscape(static_cast<unsigned char>(c));
        } else if (IsC1Control(text, i)) {
            unicodeEscape(static_cast<unsigned char>(text[++i]));
        } else {
            out.Append(c);
        }
    }
}

}  // namespace Korvane::Cli::Output
