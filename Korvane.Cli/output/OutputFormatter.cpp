#include "Korvane.Cli/output/OutputFormatter.h"

#include <algorithm>
#include <cstddef>
#include <span>

#include "Korvane.Cli/output/ChunkedList.h"
#include "Korvane.Cli/output/ColoredJsonRenderer.h"
#include "Korvane.Cli/output/ColumnResolver.h"
#include "Korvane.Cli/output/ListItems.h"
#include "Korvane.Cli/output/PagedResult.h"
#include "Korvane.Cli/output/TableRenderer.h"
#include "Korvane.Cli/output/TextTableWriter.h"
#include "Korvane.Cli/output/ToonWriter.h"
#include "Korvane.Cli/output/YamlWriter.h"
#include "Korvane.Cli/platform/Console.h"
#include "Korvane.Cli/platform/Unicode.h"

namespace Korvane::Cli::Output {

namespace {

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
Json::Utf8 ResultUtf8For(Writer writer) {
    switch (writer) {
        case Writer::Toon:
        case Writer::Markdown:
        case Writer::Separated:
            return Json::Utf8::Check;
        case Writer::Table:
        case Writer::Json:
        case Writer::CompactJson:
        case Writer::ColoredJson:
        case Writer::Yaml:
            return ResultUtf8;
    }
    return ResultUtf8;
}

// JSON straight from checked text, never built as a tree.
void WriteValidJson(std::string_view text, bool indented, OutputTarget& out) {
    Json::WriteValid(text, indented, [&out](std::string_view chunk) { out.Write(chunk); });
    out.Write(Platform::NewLine);
}

// How one of the JSON forms writes: compact, indented, or indented in colour unless colour is off.
struct JsonStyle {
    bool indented;
    bool colored;
};

JsonStyle JsonStyleOf(Writer writer, bool noColor) {
    return {writer != Writer::CompactJson, writer == Writer::ColoredJson && !noColor};
}

// A JSON form written straight from the text, which has been checked.
void WriteCheckedText(JsonStyle style, std::string_view text, OutputTarget& out) {
    if (style.colored) {
        ColoredJsonRenderer::WriteValid(text, out);
        return;
    }
    WriteValidJson(text, style.indented, out);
}

// A JSON form written straight from the text, which has been checked, with the texts of its
// list's items: the text before the first item here, the items in chunks, on worker threads when
// the list is long.
void WriteCheckedListText(JsonStyle style, std::string_view text, std::span<const std::string_view> items,
                          OutputTarget& out) {
    Json::ValidListWriter writer(text, items, style.indented,
                                 style.colored ? &ColoredJsonRenderer::Colors : nullptr);
    writer.WriteHead([&out](std::string_view chunk) { out.Write(chunk); });
    WriteInChunks(
        items,
        [&writer](std::string& chunkText, std::span<const std::string_view> chunk, std::size_t first) {
            writer.WriteItems(chunkText, first, chunk.size());
        },
        out);
    out.Write(Platform::NewLine);
}

// A JSON form written straight from the result's text, checked first.
void WriteText(JsonStyle style, std::string_view text, OutputTarget& out) {
    Json::Validate(text, ResultUtf8);
    WriteCheckedText(style, text, out);
}

// Whether a text is too short to hold a list that workers would share: it is written whole, which
// spares the bounds of its items and a chunk's copy.
bool WrittenWhole(std::string_view text) {
    return text.size() < CurrentChunkPlan().parallelBytes;
}

// The same for a result that may hold a list, whose items are then written in chunks.
void WriteListText(JsonStyle style, std::string_view text, OutputTarget& out) {
    if (WrittenWhole(text)) return WriteText(style, text, out);
    if (const auto list = Json::ResultList(text, ResultUtf8)) {
        WriteCheckedListText(style, text, list->items, out);
    } else {
        WriteCheckedText(style, text, out);
    }
}

// A JSON form of a node.
void WriteNode(JsonStyle style, const Json::Value& node, OutputTarget& out) {
    if (style.colored) return ColoredJsonRenderer::Write(node, out);
    WriteJsonValue(node, style.indented, out);
}

// YAML and TOON write the bidirectional controls of a string as they stand (their readers need no
// escape for them): files and pipes get them exact, and a terminal, as in every other form, shows
// them as escapes.
template <typename Write>
void WriteShown(OutputTarget& out, Write write) {
    if (!out.IsTerminal()) return write(out);
    OutputTarget shown = OutputTarget::ShownOn(out);
    write(shown);
}

// YAML and TOON, the forms that print the whole document in every case, `writer` one of them:
// a document parsed, read in place or paged, or a list at the top.
template <typename Document>
void WriteWhole(Writer writer, const Document& document, OutputTarget& out) {
    WriteShown(out, [&](OutputTarget& target) {
        if (writer == Writer::Yaml) return YamlWriter::WriteDocument(document, target);
        ToonWriter::WriteDocument(document, target);
    });
}

void WriteWholeList(Writer writer, const ListItems& items, OutputTarget& out) {
    WriteShown(out, [&](OutputTarget& target) {
        if (writer == Writer::Yaml) return YamlWriter::WriteList(items, target);
        ToonWriter::WriteList(items, target);
    });
}

// One pass checks the whole result and hands out the bounds of its list's items, those of an
// array at the top or of a paged result's "items"; they are printed item by item, each read where
// it stands, never built as a tree. Another shape is read where it stands.
void WriteWholeResult(Writer writer, std::string_view resultText, OutputTarget& out) {
    const JsonView root(resultText);
    const auto list = Json::ResultList(resultText, ResultUtf8For(writer));
    if (!list) return WriteWhole(writer, root, out);
    if (root.IsArray()) return WriteWholeList(writer, ListItems(list->items), out);
    WriteWhole(writer, PagedResult(resultText, *list), out);
}

std::vector<std::string> ColumnsOf(const ListItems& list, const std::optional<std::string>& columnsOverride,
                                   const std::optional<std::string>& defaultColumns) {
    if (columnsOverride) return SplitColumns(*columnsOverride);
    if (defaultColumns && !Platform::Unicode::Trim(*defaultColumns).empty())
        return SplitColumns(*defaultColumns);
    if (!list.Empty()) return ColumnResolver::AutoColumns(list.First());
    return {};
}

// The row forms: a list as rows of its columns.
int WriteRows(const OutputForm& form, const ListItems& list, const std::optional<std::string>& defaultColumns,
              const std::optional<std::string>& columnsOverride, bool noColor, OutputTarget& out) {
    const std::vector<std::string> columns = ColumnsOf(list, columnsOverride, defaultColumns);
    switch (form.writer) {
        case Writer::Table:
            TableRenderer::RenderArray(list, columns, noColor, out);
            return 0;
        case Writer::Markdown:
            return TextTableWriter::WriteMarkdown(list, columns, out);
        case Writer::Separated:
            return TextTableWriter::WriteSeparated(list, columns, form.separator, out);
        case Writer::Json:
        case Writer::CompactJson:
        case Writer::ColoredJson:
        case Writer::Yaml:
        case Writer::Toon:
            break;  // the whole document, never rows: printed before rows are reached
    }
    return 0;
}

// The rows of a result's list: the items of an array at the top or of a paged result, found in
// one pass that checks the whole result; of another shape, its first "items" or itself.
int WriteRowsOf(const OutputForm& form, std::string_view resultText,
                const std::optional<std::string>& defaultColumns,
                const std::optional<std::string>& columnsOverride, bool noColor, OutputTarget& out) {
    if (const auto list = Json::ResultList(resultText, ResultUtf8For(form.writer)))
        return WriteRows(form, ListItems(list->items), defaultColumns, columnsOverride, noColor, out);
    const JsonView root(resultText);
    const JsonView list = ListOf(root);
    return WriteRows(form, ListItems(list), defaultColumns, columnsOverride, noColor, out);
}

}  // namespace

// ---- entry points ------------------------------------------------------------------------

int OutputFormatter::WriteList(std::string_view resultText, OutputType type,
                               const std::optional<std::string>& defaultColumns,
                               const std::optional<std::string>& columnsOverride, bool noColor,
                               OutputTarget& out) {
    const OutputForm& form = FormOf(type);
    switch (form.writer) {
        case Writer::Json:
        case Writer::CompactJson:
        case Writer::ColoredJson:
            WriteListText(JsonStyleOf(form.writer, noColor), resultText, out);
            return 0;
        case Writer::Yaml:
        case Writer::Toon:
            WriteWholeResult(form.writer, resultText, out);
            return 0;
        case Writer::Table:
        case Writer::Markdown:
        case Writer::Separated:
            return WriteRowsOf(form, resultText, defaultColumns, columnsOverride, noColor, out);
    }
    return 0;
}

int OutputFormatter::WriteCheckedList(std::string_view listText,
                                      const std::vector<std::string_view>& itemTexts, OutputType type,
                                      const std::optional<std::string>& defaultColumns,
                                      const std::optional<std::string>& columnsOverride, bool noColor,
                                      OutputTarget& out) {
    const OutputForm& form = FormOf(type);
    switch (form.writer) {
        case Writer::Json:
        case Writer::CompactJson:
        case Writer::ColoredJson: {
            const JsonStyle style = JsonStyleOf(form.writer, noColor);
            if (WrittenWhole(listText)) {
                WriteCheckedText(style, listText, out);
            } else {
                WriteCheckedListText(style, listText, itemTexts, out);
            }
            return 0;
        }
        case Writer::Yaml:
        case Writer::Toon:
            WriteWholeList(form.writer, ListItems(itemTexts), out);
            return 0;
        case Writer::Table:
        case Writer::Markdown:
        case Writer::Separated:
            return WriteRows(form, ListItems(itemTexts), defaultColumns, columnsOverride, noColor, out);
    }
    return 0;
}

int OutputFormatter::WriteObject(std::string_view resultText, OutputType type, bool noColor,
                                 OutputTarget& out) {
    const OutputForm& form = FormOf(type);
    switch (form.writer) {
        case Writer::Json:
        case Writer::CompactJson:
        case Writer::ColoredJson:
            WriteText(JsonStyleOf(form.writer, noColor), resultText, out);
            return 0;
        case Writer::Yaml:
        case Writer::Toon:
            WriteWhole(form.writer, Json::Parse(resultText, ResultUtf8For(form.writer)), out);
            return 0;
        case Writer::Table:
        case Writer::Markdown:
        case Writer::Separated:
            TableRenderer::RenderObject(Json::Parse(resultText, ResultUtf8For(form.writer)), noColor, out);
            return 0;
    }
    return 0;
}

int OutputFormatter::WriteScalar(const Json::Value& node, OutputType type, bool noColor, OutputTarget& out) {
    const OutputForm& form = FormOf(type);
    switch (form.writer) {
        case Writer::Json:
        case Writer::CompactJson:
        case Writer::ColoredJson:
            WriteNode(JsonStyleOf(form.writer, noColor), node, out);
            return 0;
        case Writer::Yaml:
        case Writer::Toon:
            WriteWhole(form.writer, node, out);
            return 0;
        case Writer::Table:
        case Writer::Markdown:
        case Writer::Separated:
            WriteJsonValue(node, true, out);
            return 0;
    }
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
    WriteText(JsonStyleOf(Writer::ColoredJson, noColor), resultText, out);
    return 0;
}

// ---- YAML --------------------------------------------------------------------------------

int OutputFormatter::WriteYaml(std::string_view resultText, OutputTarget& out) {
    Json::Validate(resultText, ResultUtf8);
    WriteWhole(Writer::Yaml, JsonView(resultText), out);
    return 0;
}

}  // namespace Korvane::Cli::Output
