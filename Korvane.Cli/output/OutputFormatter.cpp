#include "Korvane.Cli/output/OutputFormatter.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <type_traits>

#include "Korvane.Cli/output/ByteScan.h"
#include "Korvane.Cli/output/ChunkedList.h"
#include "Korvane.Cli/output/ColoredJsonRenderer.h"
#include "Korvane.Cli/output/ColumnResolver.h"
#include "Korvane.Cli/output/ItemsInOrder.h"
#include "Korvane.Cli/output/ListItems.h"
#include "Korvane.Cli/output/PagedResult.h"
#include "Korvane.Cli/output/RenderedNames.h"
#include "Korvane.Cli/output/TableRenderer.h"
#include "Korvane.Cli/output/TextBuffer.h"
#include "Korvane.Cli/output/ToonWriter.h"
#include "Korvane.Cli/platform/Console.h"
#include "Korvane.Cli/platform/Unicode.h"
#include "Korvane.Cli/platform/VisibleText.h"

namespace Korvane::Cli::Output {

namespace {

template <typename Node>
std::string_view KindName(const Node& value) {
    switch (KindOf(value)) {
        case Json::Kind::Object:
            return "Object";
        case Json::Kind::Array:
            return "Array";
        case Json::Kind::String:
            return "String";
        case Json::Kind::Number:
            return "Number";
        case Json::Kind::Boolean:
            return value.AsBool() ? "True" : "False";
        case Json::Kind::Null:
            break;
    }
    return "Null";
}

template <typename Node>
[[noreturn]] void ThrowWrongKind(std::string_view required, const Node& actual) {
    throw std::logic_error("The requested operation requires an element of type " + std::string(required) +
                           ", but the target element has type '" + std::string(KindName(actual)) + "'.");
}

// A result without a list prints as rows of its first "items" (which is no array), or of itself.
JsonView ListOf(const JsonView& root) {
    std::string scratch;
    if (root.IsObject()) {
        for (JsonView::Entries entries(root); entries.Next();)
            if (entries.Name(scratch) == "items") return entries.Value();
    }
    return root;
}

std::vector<std::string> SplitColumns(std::string_view text) {
    std::vector<std::string> columns;
    for (std::size_t start = 0; start <= text.size();) {
        const std::size_t bar = std::min(text.find('|', start), text.size());
        if (bar > start) columns.emplace_back(text.substr(start, bar - start));
        start = bar + 1;
    }
    return columns;
}

void WriteJsonValue(const Json::Value& root, bool indented, OutputTarget& out) {
    Json::Write(root, indented, [&out](std::string_view chunk) { out.Write(chunk); });
    out.Write(Platform::NewLine);
}

// A result is a service answer, which the HTTP client has decoded to UTF-8, or JSON that this
// program wrote: its UTF-8 need not be checked again.
constexpr Json::Utf8 ResultUtf8 = Json::Utf8::AlreadyValid;

// Whether a form takes a result's UTF-8 unchecked: those whose writers print a byte that is not
// UTF-8 as U+FFFD, as the JSON writer does, or as its escape (the table). TOON, CSV, TSV and
// Markdown copy a string's bytes as they stand, and checking them as the text is read costs less
// than making each string valid as it is written.
Json::Utf8 ResultUtf8For(OutputType type) {
    switch (type) {
        case OutputType::Toon:
        case OutputType::Markdown:
        case OutputType::CsvEu:
        case OutputType::CsvUs:
        case OutputType::Tsv:
            return Json::Utf8::Check;
        default:
            return ResultUtf8;
    }
}

// JSON straight from checked text, never built as a tree.
void WriteValidJson(std::string_view text, bool indented, OutputTarget& out) {
    Json::WriteValid(text, indented, [&out](std::string_view chunk) { out.Write(chunk); });
    out.Write(Platform::NewLine);
}

// Whether the form is written straight from the result's text, the same for every entry point.
bool IsTextForm(OutputType type) {
    return type == OutputType::Json || type == OutputType::CompactJson || type == OutputType::ColoredJson;
}

// A form written straight from the text, which has been checked.
void WriteCheckedText(OutputType type, std::string_view text, bool noColor, OutputTarget& out) {
    if (type == OutputType::ColoredJson && !noColor) {
        ColoredJsonRenderer::WriteValid(text, out);
        return;
    }
    WriteValidJson(text, type != OutputType::CompactJson, out);
}

// A form written straight from the text, which has been checked, with the texts of its list's
// items: the text before the first item here, the items in chunks, on worker threads when the list
// is long.
void WriteCheckedListText(OutputType type, std::string_view text, std::span<const std::string_view> items,
                          bool noColor, OutputTarget& out) {
    const bool colored = type == OutputType::ColoredJson && !noColor;
    Json::ValidListWriter writer(text, items, type != OutputType::CompactJson,
                                 colored ? &ColoredJsonRenderer::Colors : nullptr);
    writer.WriteHead([&out](std::string_view chunk) { out.Write(chunk); });
    WriteInChunks(
        items,
        [&writer](std::string& chunkText, std::span<const std::string_view> chunk, std::size_t first) {
            writer.WriteItems(chunkText, first, chunk.size());
        },
        out);
    out.Write(Platform::NewLine);
}

// The forms written straight from the result's text, checked first; false for the others.
bool WriteText(OutputType type, std::string_view text, bool noColor, OutputTarget& out) {
    if (!IsTextForm(type)) return false;
    Json::Validate(text, ResultUtf8);
    WriteCheckedText(type, text, noColor, out);
    return true;
}

// Whether a text is too short to hold a list that workers would share: it is written whole, which
// spares the bounds of its items and a chunk's copy.
bool WrittenWhole(std::string_view text) {
    return text.size() < CurrentChunkPlan().parallelBytes;
}

// The same for a result that may hold a list, whose items are then written in chunks.
bool WriteListText(OutputType type, std::string_view text, bool noColor, OutputTarget& out) {
    if (!IsTextForm(type)) return false;
    if (WrittenWhole(text)) return WriteText(type, text, noColor, out);
    if (const auto list = Json::ResultList(text, ResultUtf8)) {
        WriteCheckedListText(type, text, list->items, noColor, out);
    } else {
        WriteCheckedText(type, text, noColor, out);
    }
    return true;
}

void WriteColoredValue(const Json::Value& root, bool noColor, OutputTarget& out) {
    if (noColor) return WriteJsonValue(root, true, out);
    ColoredJsonRenderer::Write(root, out);
}

// `out`, when given, takes each full block of what the YAML writers append. `paged`, when a
// PagedResult, is the result whose list stands in the object; the type of none costs no test.
template <typename Node, typename Paged = std::nullptr_t>
void AppendYamlBlock(TextBuffer& buffer, const Node& element, int depth, OutputTarget* out,
                     RenderedNames& names, Paged paged = nullptr);

template <typename Node, typename Paged = std::nullptr_t>
void WriteYamlValue(const Node& root, OutputTarget& out, Paged paged = nullptr) {
    std::string text;
    TextBuffer buffer(text);
    RenderedNames names;
    AppendYamlBlock(buffer, root, 0, &out, names, paged);
    buffer.Flush(out);
}

void AppendYamlList(TextBuffer& buffer, const ListItems& items, int depth, OutputTarget* out,
                    RenderedNames& names);

// The forms that print a list at the top item by item; false for those that take the whole document.
bool WriteItems(OutputType type, const ListItems& items, OutputTarget& out) {
    switch (type) {
        case OutputType::Toon:
            ToonWriter::WriteList(items, out);
            return true;
        case OutputType::Yaml: {
            std::string text;
            TextBuffer buffer(text);
            RenderedNames names;
            AppendYamlList(buffer, items, 0, &out, names);
            buffer.Flush(out);
            return true;
        }
        default:
            return false;
    }
}

// YAML and TOON of a paged result, its list printed item by item; false for the forms that print
// rows.
bool WritePaged(OutputType type, std::string_view resultText, const Json::ListText& list, OutputTarget& out) {
    if (type != OutputType::Yaml && type != OutputType::Toon) return false;
    const PagedResult paged(resultText, list);
    if (type == OutputType::Yaml) {
        WriteYamlValue(paged.Root(), out, &paged);
    } else {
        ToonWriter::WriteDocument(paged, out);
    }
    return true;
}

// YAML and TOON of the whole document, parsed or read in place; false for the other forms.
template <typename Node>
bool WriteYamlOrToon(OutputType type, const Node& root, OutputTarget& out) {
    switch (type) {
        case OutputType::Yaml:
            WriteYamlValue(root, out);
            return true;
        case OutputType::Toon:
            ToonWriter::WriteDocument(root, out);
            return true;
        default:
            return false;
    }
}

// The forms that print the whole document, the same for every entry point; false for the
// forms that depend on the entry point.
bool WriteDocument(OutputType type, const Json::Value& root, bool noColor, OutputTarget& out) {
    switch (type) {
        case OutputType::Json:
            WriteJsonValue(root, true, out);
            return true;
        case OutputType::CompactJson:
            WriteJsonValue(root, false, out);
            return true;
        case OutputType::ColoredJson:
            WriteColoredValue(root, noColor, out);
            return true;
        default:
            return WriteYamlOrToon(type, root, out);
    }
}

// ---- YAML --------------------------------------------------------------------------------

// Texts that YAML readers (1.2 core schema, and the 1.1 forms they still apply) resolve to
// booleans, nulls or special keys rather than strings.
constexpr std::string_view ReservedWords[] = {"~",  "null", "true", "false", "yes",
                                              "no", "on",   "off",  "y",     "n"};
constexpr std::size_t LongestReservedWord =
    std::ranges::max(ReservedWords, {}, &std::string_view::size).size();

// Whether the text is the ASCII word, ignoring case. Only U+0131 and U+017F, two bytes each,
// upper-case to ASCII letters, so a text of another length is told apart without comparing.
bool IsWordIgnoringCase(std::string_view text, std::string_view word) {
    return text.size() >= word.size() && text.size() <= 2 * word.size() &&
           Platform::Unicode::EqualsIgnoreCase(text, word);
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool AllOf(std::string_view text, std::string_view allowed) {
    return !text.empty() && text.find_first_not_of(allowed) == std::string_view::npos;
}

// Any number that a YAML reader or the invariant number parser would see: decimal forms with
// '_' separators, fractions and exponents; 0x, 0o and 0b forms; infinities and NaN. (The
// surrounding white space that the invariant parser allows gets a string quoted anyway.)
bool LooksNumeric(std::string_view text) {
    namespace Unicode = Platform::Unicode;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) text.remove_prefix(1);
    for (std::string_view word : {"infinity", "nan", ".inf", ".nan"})
        if (IsWordIgnoringCase(text, word)) return true;
    if (text.size() > 2 && text[0] == '0') {
        const std::string_view rest = text.substr(2);
        switch (text[1]) {
            case 'x':
            case 'X':
                return AllOf(rest, "0123456789abcdefABCDEF_");
            case 'o':
            case 'O':
                return AllOf(rest, "01234567_");
            case 'b':
            case 'B':
                return AllOf(rest, "01_");
            default:
                break;
        }
    }
    // The mantissa, digits, '_' and '.' with a digit among them, starts the text.
    if (text.empty() || !(IsDigit(text[0]) || text[0] == '_' || text[0] == '.')) return false;
    std::size_t mantissaEnd = 0;
    bool digit = false;
    for (; mantissaEnd < text.size(); ++mantissaEnd) {
        const char c = text[mantissaEnd];
        if (IsDigit(c)) {
            digit = true;
        } else if (c != '_' && c != '.') {
            break;
        }
    }
    if (!digit) return false;
    std::string_view exponent = text.substr(mantissaEnd);
    if (exponent.empty()) return true;
    if (exponent[0] != 'e' && exponent[0] != 'E') return false;
    exponent.remove_prefix(1);
    if (!exponent.empty() && (exponent[0] == '+' || exponent[0] == '-')) exponent.remove_prefix(1);
    return AllOf(exponent, "0123456789");
}

// A YAML 1.1 date: yyyy-m-d (a date with a time holds ':' and is quoted anyway).
bool LooksLikeDate(std::string_view text) {
    const auto digits = [&](std::size_t& pos, std::size_t min, std::size_t max) {
        std::size_t count = 0;
        while (pos < text.size() && count < max && IsDigit(text[pos])) ++pos, ++count;
        return count >= min;
    };
    std::size_t pos = 0;
    return digits(pos, 4, 4) && pos < text.size() && text[pos++] == '-' && digits(pos, 1, 2) &&
           pos < text.size() && text[pos++] == '-' && digits(pos, 1, 2) && pos == text.size();
}

// Characters a YAML stream cannot hold raw: controls (tab included), DEL, the C1 controls,
// the Unicode line and paragraph separators, the byte-order mark and the non-characters.
bool MustEscape(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029 || c == 0xFEFF || c == 0xFFFE ||
           c == 0xFFFF;
}

// What a byte means to the quoting test: nothing (0), a string that takes quotes wherever the
// byte stands (the controls, DEL, and the ASCII characters YAML gives a meaning), or a character
// beyond ASCII to look at.
enum YamlByte : std::uint8_t { QuotedAnywhere = 1, BeyondAscii = 2 };

constexpr ByteClasses YamlByteTable() {
    ByteClasses table{};
    for (std::size_t c = 0; c < 0x20; ++c) table[c] = QuotedAnywhere;
    table[0x7F] = QuotedAnywhere;
    for (const char c : std::string_view("\n\r:#[]{},&*!|'\""))
        table[static_cast<std::size_t>(c)] = QuotedAnywhere;
    for (std::size_t c = 0x80; c < 0x100; ++c) table[c] = BeyondAscii;
    return table;
}
constexpr ByteClasses YamlBytes = YamlByteTable();

// A two-byte character from U+00C0 to U+07FF at `pos`: valid, printable and no white space, so
// neither the quoting test nor the escapes need decode it.
bool IsPlainTwoByte(std::string_view text, std::size_t pos) {
    const auto lead = static_cast<unsigned char>(text[pos]);
    return lead >= 0xC3 && lead <= 0xDF && pos + 1 < text.size() &&
           (static_cast<unsigned char>(text[pos + 1]) & 0xC0) == 0x80;
}

// What the first byte of a text tells the quoting test.
enum YamlLead : std::uint8_t {
    // An indicator that cannot start a plain scalar, or a blank: quoted.
    IndicatorLead = 1,
    // May start "=", "<<" or "...", which are quoted.
    MarkerLead = 2,
    // May start a reserved word (~ null true false yes no on off y n), a number (a sign, a
    // digit, '.' or '_', infinity, nan) or a date; beyond ASCII, a character that upper-cases
    // to a letter of one.
    OtherTypeLead = 4,
};

constexpr std::array<std::uint8_t, 0x100> YamlLeadTable() {
    std::array<std::uint8_t, 0x100> table{};
    for (const char c : std::string_view("-?@`%> ")) table[static_cast<unsigned char>(c)] |= IndicatorLead;
    for (const char c : std::string_view("=<.")) table[static_cast<unsigned char>(c)] |= MarkerLead;
    for (const char c : std::string_view("~nNtTfFyYoOiI+._0123456789"))
        table[static_cast<unsigned char>(c)] |= OtherTypeLead;
    for (std::size_t c = 0x80; c < 0x100; ++c) table[c] |= OtherTypeLead;
    return table;
}
constexpr std::array<std::uint8_t, 0x100> YamlLeads = YamlLeadTable();

// What an invalid sequence is written as: U+FFFD.
constexpr std::string_view ReplacementUtf8 = "\xEF\xBF\xBD";

// Kept out of the plain path, which most strings take, so that path inlines where it is used.
[[gnu::noinline]] void AppendYamlQuoted(TextBuffer& buffer, std::string_view text) {
    static constexpr char Hex[] = "0123456789ABCDEF";
    buffer.Append('"');
    for (std::size_t pos = 0; pos < text.size();) {
        // Printable ASCII and the common two-byte characters go as one run.
        std::size_t start = pos;
        pos = FindClassed(text, pos, EscapedInQuotes);
        while (pos < text.size() && IsPlainTwoByte(text, pos))
            pos = FindClassed(text, pos + 2, EscapedInQuotes);
        buffer.Append(text.substr(start, pos - start));
        if (pos == text.size()) break;
        start = pos;
        bool valid;
        const char32_t c = Platform::Unicode::DecodeUtf8(text, pos, valid);
        if (c == '\\' || c == '"') {
            buffer.Append('\\');
            buffer.Append(static_cast<char>(c));
        } else if (c == '\n' || c == '\r' || c == '\t') {
            buffer.Append('\\');
            buffer.Append(c == '\n' ? 'n' : c == '\r' ? 'r' : 't');
        } else if (MustEscape(c)) {
            const bool wide = c > 0xFF;
            buffer.Append(wide ? "\\u" : "\\x");
            for (int shift = wide ? 12 : 4; shift >= 0; shift -= 4) buffer.Append(Hex[(c >> shift) & 0xF]);
        } else if (!valid) {
            buffer.Append(ReplacementUtf8);
        } else {
            buffer.Append(text.substr(start, pos - start));
        }
    }
    buffer.Append('"');
}

// Plain or quoted, by the same rules for member names and string values.
inline void AppendYamlString(TextBuffer& buffer, std::string_view text) {
    if (OutputFormatter::NeedsYamlQuoting(text)) {
        AppendYamlQuoted(buffer, text);
    } else {
        buffer.Append(text);
    }
}

// YAML 1.1 readers take an exponent for a float only with a fraction and a signed exponent
// ("1.0e+3"); other exponent forms are tagged so that every reader gets the number.
bool NeedsFloatTag(std::string_view number) {
    bool fraction = false;
    for (std::size_t i = 0; i < number.size(); ++i) {
        if (number[i] == '.') fraction = true;
        if (number[i] != 'e' && number[i] != 'E') continue;
        const char sign = i + 1 < number.size() ? number[i + 1] : '\0';
        return !fraction || (sign != '+' && sign != '-');
    }
    return false;
}

// Readers accept an implicit key of at most 1024 characters; longer names take the explicit
// "? name" form.
constexpr std::size_t MaxImplicitKey = 1000;

void AppendIndent(TextBuffer& buffer, int depth) {
    buffer.AppendBlanks(static_cast<std::size_t>(depth) * 2);
}

template <typename Node>
void AppendYamlScalar(TextBuffer& buffer, const Node& value) {
    std::string scratch;
    switch (KindOf(value)) {
        case Json::Kind::String:
            AppendYamlString(buffer, TextOf(value, scratch));
            return;
        case Json::Kind::Number: {
            const std::string_view number = TextOf(value, scratch);
            if (NeedsFloatTag(number)) buffer.Append("!!float ");
            buffer.Append(number);
            return;
        }
        case Json::Kind::Boolean:
            buffer.Append(value.AsBool() ? "true" : "false");
            return;
        case Json::Kind::Null:
            buffer.Append("null");
            return;
        default:
            ThrowWrongKind("a scalar", value);
    }
}

// After the name and colon: a list's items in a block below, or "[]" on the same line.
void AppendYamlListValue(TextBuffer& buffer, const ListItems& items, int depth, OutputTarget* out,
                         RenderedNames& names) {
    if (items.Empty()) {
        buffer.Append(" []");
        buffer.Append(Platform::NewLine);
        return;
    }
    buffer.Append(Platform::NewLine);
    AppendYamlList(buffer, items, depth + 1, out, names);
}

// A container after the name and colon, or the dash: its block below, or "{}" or "[]".
template <typename Node>
[[gnu::noinline]] void AppendYamlContainer(TextBuffer& buffer, const Node& value, int depth,
                                           OutputTarget* out, RenderedNames& names) {
    if (value.IsArray()) return AppendYamlListValue(buffer, ListItems(value), depth, out, names);
    if (!IsEmptyContainer(value)) {
        buffer.Append(Platform::NewLine);
        AppendYamlBlock(buffer, value, depth + 1, out, names);
        return;
    }
    buffer.Append(" {}");
    buffer.Append(Platform::NewLine);
}

// After the name and colon, or the dash: a scalar on the same line, which most values are, in
// the caller's loop; a container apart.
template <typename Node>
inline void AppendYamlValue(TextBuffer& buffer, const Node& value, int depth, OutputTarget* out,
                            RenderedNames& names) {
    if (value.IsObject() || value.IsArray()) return AppendYamlContainer(buffer, value, depth, out, names);
    buffer.Append(' ');
    AppendYamlScalar(buffer, value);
    buffer.Append(Platform::NewLine);
}

template <typename Node>
void AppendYamlItem(TextBuffer& buffer, const Node& item, int depth, OutputTarget* out,
                    RenderedNames& names) {
    AppendIndent(buffer, depth);
    buffer.Append('-');
    AppendYamlValue(buffer, item, depth, out, names);
}

// The items of a list, one "-" each, or "[]" for none.
void AppendYamlList(TextBuffer& buffer, const ListItems& items, int depth, OutputTarget* out,
                    RenderedNames& names) {
    if (items.Empty()) {
        AppendIndent(buffer, depth);
        buffer.Append("[]");
        buffer.Append(Platform::NewLine);
    }
    AppendItemsInOrder(
        buffer, items, out, names,
        [depth](TextBuffer& run, const auto& item, std::size_t, RenderedNames& runNames,
                OutputTarget* runTarget) { AppendYamlItem(run, item, depth, runTarget, runNames); });
}

template <typename Node, typename Paged>
void AppendYamlBlock(TextBuffer& buffer, const Node& element, int depth, OutputTarget* out,
                     RenderedNames& names, Paged paged) {
    if (element.IsArray()) return AppendYamlList(buffer, ListItems(element), depth, out, names);
    if (!element.IsObject()) ThrowWrongKind("'Object' or 'Array'", element);
    if (IsEmptyContainer(element)) {
        AppendIndent(buffer, depth);
        buffer.Append("{}");
        buffer.Append(Platform::NewLine);
    }
    // The key's whole text, indent and colon included, is the same at the same place.
    const auto appendKey = [depth](std::string& text, std::string_view key) {
        TextBuffer out(text);
        AppendIndent(out, depth);
        const std::size_t start = out.Size();
        AppendYamlString(out, key);
        if (out.Size() - start > MaxImplicitKey) {
            out.Insert(start, "? ");
            out.Append(Platform::NewLine);
            AppendIndent(out, depth);
        }
        out.Append(':');
    };
    std::size_t position = 0;
    ForEachMember(element, [&](std::string_view key, const Node& value) {
        buffer.Append(names.Get(static_cast<std::size_t>(depth), position++, key, appendKey));
        if constexpr (std::is_same_v<Paged, const PagedResult*>) {
            if (paged->IsList(value)) return AppendYamlListValue(buffer, paged->Items(), depth, out, names);
        }
        AppendYamlValue(buffer, value, depth, out, names);
    });
}

// ---- tables as text ----------------------------------------------------------------------

// The fixed texts of a form of lines of cells (Markdown, CSV, TSV) and how it escapes a cell.
// Files and pipes get the data exact; a terminal shows its control characters as escapes,
// keeping the line breaks that these forms carry inside a cell.
template <typename Escape>
struct LineForm {
    std::string_view open, separator, close;
    Escape escape;
    bool terminal;
};
// Spelled out for compilers that deduce no aggregate's arguments.
template <typename Escape>
LineForm(std::string_view, std::string_view, std::string_view, Escape, bool) -> LineForm<Escape>;

// Appends lines of cells to a text. Each run of items has its own, so that runs of a long list
// are written apart.
template <typename Escape>
class CellLines {
  public:
    CellLines(const LineForm<Escape>& form, std::string& text) : form_(form), buffer_(text) {}

    // One line of `count` cells; `cell(i)` answers the text of cell i, valid until the next call.
    template <typename Cell>
    void Line(std::size_t count, Cell cell) {
        buffer_.Append(form_.open);
        for (std::size_t i = 0; i < count; ++i) {
            if (i > 0) buffer_.Append(form_.separator);
            const std::string_view text = cell(i);
            if (form_.terminal) {
                visible_.clear();
                Platform::AppendVisibleText(visible_, text, Platform::LineBreaks::Keep);
                form_.escape(buffer_, visible_);
            } else {
                form_.escape(buffer_, text);
            }
        }
        buffer_.Append(form_.close);
        buffer_.Append(Platform::NewLine);
    }

    void Headers(const std::vector<std::string>& columns) {
        std::string header;
        Line(columns.size(), [&](std::size_t i) -> std::string_view {
            header = ColumnResolver::Header(columns[i]);
            return header;
        });
    }

    // The line of one item; `found` serves the items of one run, in order.
    template <typename Node>
    void Item(const Node& item, ItemColumns& found) {
        const std::vector<std::optional<ColumnValue>>& values = found.Find(item);
        Line(values.size(), [&](std::size_t i) {
            return values[i] ? ColumnResolver::CellText(*values[i], found.Paths()[i], scratch_)
                             : std::string_view();
        });
    }

    void WriteFullBlock(OutputTarget& out) { buffer_.WriteFullBlock(&out); }
    void Flush(OutputTarget& out) { buffer_.Flush(out); }

  private:
    const LineForm<Escape>& form_;
    std::string visible_, scratch_;
    TextBuffer buffer_;
};

// The header line, Markdown's rule below it, then a line per item; a list that is not an array
// is refused once the header is out. Checked item texts are written in runs, on worker threads
// when the list is long.
template <typename Escape>
void WriteCellLines(const LineForm<Escape>& form, bool rule, const ListItems& list,
                    const std::vector<std::string>& columns, OutputTarget& out) {
    std::string text;
    {
        CellLines lines(form, text);
        lines.Headers(columns);
        if (rule) lines.Line(columns.size(), [](std::size_t) { return std::string_view("---"); });
        lines.Flush(out);
    }
    if (!list.IsArray()) list.VisitWhole([](const auto& other) { ThrowWrongKind("'Array'", other); });
    if (const auto texts = list.ItemTexts()) {
        const auto writeRun = [&](std::string& runText, std::span<const std::string_view> run, std::size_t) {
            CellLines lines(form, runText);
            ItemColumns found(columns);
            for (const std::string_view item : run) lines.Item(JsonView(item), found);
        };
        return WriteInChunks(*texts, writeRun, out);
    }
    CellLines lines(form, text);
    ItemColumns found(columns);
    list.ForEachInPlace([&](const auto& item) {
        lines.Item(item, found);
        lines.WriteFullBlock(out);
    });
    lines.Flush(out);
}

void AppendMarkdownCell(TextBuffer& out, std::string_view text) {
    for (std::size_t bar; (bar = text.find('|')) != std::string_view::npos; text.remove_prefix(bar + 1)) {
        out.Append(text.substr(0, bar));
        out.Append("\\|");
    }
    out.Append(text);
}

// Appends a CSV or TSV cell: quoted when it holds the separator, a quote or a line break, its
// quotes doubled. A carriage return too: CSV readers take a lone one as the end of a record.
class CsvCell {
  public:
    explicit CsvCell(char separator) {
        for (const char c : {separator, '"', '\n', '\r'}) special_[static_cast<unsigned char>(c)] = 1;
    }

    void operator()(TextBuffer& out, std::string_view text) const {
        if (FindClassed(text, 0, special_) == text.size()) return out.Append(text);
        out.Append('"');
        for (std::size_t quote; (quote = text.find('"')) != std::string_view::npos;
             text.remove_prefix(quote + 1)) {
            out.Append(text.substr(0, quote + 1));
            out.Append('"');
        }
        out.Append(text);
        out.Append('"');
    }

  private:
    ByteClasses special_{};
};

int WriteMarkdown(const ListItems& list, const std::vector<std::string>& columns, OutputTarget& out) {
    const LineForm form{"| ", " | ", " |", AppendMarkdownCell, out.IsTerminal()};
    WriteCellLines(form, true, list, columns, out);
    return 0;
}

int WriteSeparated(const ListItems& list, const std::vector<std::string>& columns, char separator,
                   OutputTarget& out) {
    const LineForm form{"", std::string_view(&separator, 1), "", CsvCell(separator), out.IsTerminal()};
    WriteCellLines(form, false, list, columns, out);
    return 0;
}

std::vector<std::string> ColumnsOf(const ListItems& list, const std::optional<std::string>& columnsOverride,
                                   const std::optional<std::string>& defaultColumns) {
    if (columnsOverride) return SplitColumns(*columnsOverride);
    if (defaultColumns && !Platform::Unicode::Trim(*defaultColumns).empty())
        return SplitColumns(*defaultColumns);
    if (!list.Empty()) return ColumnResolver::AutoColumns(list.First());
    return {};
}

// The forms that print a list as rows of its columns.
int WriteRows(OutputType type, const ListItems& list, const std::optional<std::string>& defaultColumns,
              const std::optional<std::string>& columnsOverride, bool noColor, OutputTarget& out) {
    const std::vector<std::string> columns = ColumnsOf(list, columnsOverride, defaultColumns);
    switch (type) {
        case OutputType::Markdown:
            return WriteMarkdown(list, columns, out);
        case OutputType::CsvEu:
            return WriteSeparated(list, columns, ';', out);
        case OutputType::CsvUs:
            return WriteSeparated(list, columns, ',', out);
        case OutputType::Tsv:
            return WriteSeparated(list, columns, '\t', out);
        default:
            TableRenderer::RenderArray(list, columns, noColor, out);
            return 0;
    }
}

}  // namespace

// ---- entry points ------------------------------------------------------------------------

int OutputFormatter::WriteList(std::string_view resultText, OutputType type,
                               const std::optional<std::string>& defaultColumns,
                               const std::optional<std::string>& columnsOverride, bool noColor,
                               OutputTarget& out) {
    if (WriteListText(type, resultText, noColor, out)) return 0;
    // One pass checks the whole result and hands out the bounds of its list's items, those of an
    // array at the top or of a paged result's "items"; they are printed item by item, each read
    // where it stands, never built as a tree.
    const JsonView root(resultText);
    if (const auto list = Json::ResultList(resultText, ResultUtf8For(type))) {
        if (root.IsArray())
            return WriteCheckedList(resultText, list->items, type, defaultColumns, columnsOverride, noColor,
                                    out);
        if (WritePaged(type, resultText, *list, out)) return 0;
        return WriteRows(type, ListItems(list->items), defaultColumns, columnsOverride, noColor, out);
    }
    // Another shape, read where it stands.
    if (WriteYamlOrToon(type, root, out)) return 0;
    const JsonView list = ListOf(root);
    return WriteRows(type, ListItems(list), defaultColumns, columnsOverride, noColor, out);
}

int OutputFormatter::WriteCheckedList(std::string_view listText,
                                      const std::vector<std::string_view>& itemTexts, OutputType type,
                                      const std::optional<std::string>& defaultColumns,
                                      const std::optional<std::string>& columnsOverride, bool noColor,
                                      OutputTarget& out) {
    if (IsTextForm(type)) {
        if (WrittenWhole(listText)) {
            WriteCheckedText(type, listText, noColor, out);
        } else {
            WriteCheckedListText(type, listText, itemTexts, noColor, out);
        }
        return 0;
    }
    const ListItems items(itemTexts);
    if (WriteItems(type, items, out)) return 0;
    return WriteRows(type, items, defaultColumns, columnsOverride, noColor, out);
}

int OutputFormatter::WriteObject(std::string_view resultText, OutputType type, bool noColor,
                                 OutputTarget& out) {
    if (WriteText(type, resultText, noColor, out)) return 0;
    const Json::Value root = Json::Parse(resultText, ResultUtf8For(type));
    if (!WriteDocument(type, root, noColor, out)) TableRenderer::RenderObject(root, noColor, out);
    return 0;
}

int OutputFormatter::WriteScalar(const Json::Value& node, OutputType type, bool noColor, OutputTarget& out) {
    if (!WriteDocument(type, node, noColor, out)) WriteJsonValue(node, true, out);
    return 0;
}

std::vector<std::string> OutputFormatter::ResolveColumns(const Json::Value& list,
                                                         const std::optional<std::string>& columnsOverride,
                                                         const std::optional<std::string>& defaultColumns) {
    return ColumnsOf(ListItems(list), columnsOverride, defaultColumns);
}

// ---- JSON --------------------------------------------------------------------------------

int OutputFormatter::WriteJson(std::string_view resultText, bool indented, OutputTarget& out) {
    Json::Validate(resultText, ResultUtf8);
    WriteValidJson(resultText, indented, out);
    return 0;
}

std::string OutputFormatter::JsonToString(const Json::Value& node, bool indented) {
    std::string text;
    Json::Write(text, node, indented);
    return text;
}

int OutputFormatter::WriteColoredJson(std::string_view resultText, bool noColor, OutputTarget& out) {
    WriteText(OutputType::ColoredJson, resultText, noColor, out);
    return 0;
}

// ---- Markdown and separated values -------------------------------------------------------

int OutputFormatter::WriteMarkdownArray(const Json::Value& list, const std::vector<std::string>& columns,
                                        OutputTarget& out) {
    return WriteMarkdown(ListItems(list), columns, out);
}

int OutputFormatter::WriteCsvArray(const Json::Value& list, const std::vector<std::string>& columns,
                                   char separator, OutputTarget& out) {
    return WriteSeparated(ListItems(list), columns, separator, out);
}

std::string OutputFormatter::CsvEscape(std::string_view text, char separator) {
    std::string cell;
    {
        TextBuffer buffer(cell);
        CsvCell{separator}(buffer, text);
    }
    return cell;
}

// ---- YAML --------------------------------------------------------------------------------

int OutputFormatter::WriteYaml(std::string_view resultText, OutputTarget& out) {
    Json::Validate(resultText, ResultUtf8);
    WriteYamlValue(JsonView(resultText), out);
    return 0;
}

void OutputFormatter::AppendYamlBlock(std::string& text, const Json::Value& element, int depth) {
    TextBuffer buffer(text);
    RenderedNames names;
    Output::AppendYamlBlock(buffer, element, depth, nullptr, names);
}

void OutputFormatter::AppendYamlScalar(std::string& text, const Json::Value& value) {
    TextBuffer buffer(text);
    Output::AppendYamlScalar(buffer, value);
}

bool OutputFormatter::NeedsYamlQuoting(std::string_view text) {
    namespace Unicode = Platform::Unicode;
    if (text.empty()) return true;
    const std::uint8_t lead = YamlLeads[static_cast<unsigned char>(text[0])];
    if ((lead & IndicatorLead) != 0 || text.back() == ' ') return true;
    if ((lead & MarkerLead) != 0 && (text == "=" || text == "<<" || text.starts_with("..."))) return true;
    // One pass: an ASCII character that takes quotes, or a character that cannot stay raw, or
    // white space at either end (ASCII white space other than the blank is a control).
    for (std::size_t pos = FindClassed(text, 0, YamlBytes); pos < text.size();
         pos = FindClassed(text, pos, YamlBytes)) {
        if (YamlBytes[static_cast<unsigned char>(text[pos])] == QuotedAnywhere) return true;
        if (IsPlainTwoByte(text, pos)) {
            pos += 2;
            continue;
        }
        const bool first = pos == 0;
        bool valid;
        const char32_t c = Unicode::DecodeUtf8(text, pos, valid);
        if (!valid || MustEscape(c) || ((first || pos == text.size()) && Unicode::IsWhiteSpace(c)))
            return true;
    }
    if ((lead & OtherTypeLead) == 0) return false;
    if (text.size() <= 2 * LongestReservedWord)
        for (std::string_view word : ReservedWords)
            if (IsWordIgnoringCase(text, word)) return true;
    return LooksNumeric(text) || LooksLikeDate(text);
}

}  // namespace Korvane::Cli::Output
