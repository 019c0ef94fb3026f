#include "Korvane.Cli/output/TableRenderer.h"

#include <algorithm>
#include <limits>

#include "Korvane.Cli/platform/Unicode.h"
#include "Korvane.Cli/platform/VisibleText.h"

namespace Korvane::Cli::Output {

namespace {

namespace Unicode = Platform::Unicode;

constexpr std::string_view Bold = "\x1b[1m";
constexpr std::string_view Reset = "\x1b[0m";
constexpr std::string_view Horizontal = "\u2500";
constexpr std::string_view Vertical = "\u2502";
constexpr std::string_view HiddenEdge = "\u254E";
constexpr std::string_view Ellipsis = "\u2026";
constexpr std::string_view NoResults = "(no results)";
constexpr int CellLimit = 40;
constexpr int MinimumLineWidth = 40;

int TextWidth(std::string_view text) {
    return static_cast<int>(Unicode::Utf16Length(text));
}

struct Frame {
    std::string_view left, joint, right;
};
constexpr Frame Top{"\u250C", "\u252C", "\u2510"};
constexpr Frame Separator{"\u251C", "\u253C", "\u2524"};
constexpr Frame Bottom{"\u2514", "\u2534", "\u2518"};

void AppendHorizontal(std::string& line, int count) {
    for (int i = 0; i < count; ++i) line.append(Horizontal);
}

std::string Border(const Frame& frame, const std::vector<int>& widths, int visible) {
    std::string line(frame.left);
    for (int i = 0; i < visible; ++i) {
        if (i > 0) line.append(frame.joint);
        AppendHorizontal(line, widths[static_cast<std::size_t>(i)] + 2);
    }
    line.append(frame.right);
    return line;
}

// The width inside the frame of the visible columns.
int InnerWidth(const std::vector<int>& widths, int visible) {
    int inner = std::max(visible - 1, 0);
    for (int i = 0; i < visible; ++i) inner += widths[static_cast<std::size_t>(i)] + 2;
    return inner;
}

// An empty list: below the header, one notice cell that spans the whole frame.
void WriteNoResults(const std::vector<int>& widths, int visible, std::string_view edge, OutputTarget& out) {
    const int inner = InnerWidth(widths, visible);
    std::string line(Separator.left);
    for (int i = 0; i < visible; ++i) {
        if (i > 0) line.append(Bottom.joint);
        AppendHorizontal(line, widths[static_cast<std::size_t>(i)] + 2);
    }
    line.append(Separator.right);
    out.WriteLine(line);
    line.assign(Vertical);
    line.push_back(' ');
    line.append(NoResults);
    line.append(static_cast<std::size_t>(inner - 1 - static_cast<int>(NoResults.size())), ' ');
    line.append(edge);
    out.WriteLine(line);
    line.assign(Bottom.left);
    AppendHorizontal(line, inner);
    line.append(Bottom.right);
    out.WriteLine(line);
}

// Tables are for people: every text from the data shows its control characters as escapes,
// and the cut of a long cell never splits one.
std::string ShownCell(std::string_view text) {
    bool complete;
    std::string shown = Platform::VisibleTextPrefix(text, CellLimit, complete);
    if (complete) return shown;
    shown = Platform::VisibleTextPrefix(text, CellLimit - 1, complete);
    shown.append(Ellipsis);
    return shown;
}

TableRenderer::Row FieldRow(std::string_view label, const Json::Value& value) {
    return {Platform::VisibleText(label), Platform::VisibleText(TableRenderer::FormatValue(value))};
}

}  // namespace

void TableRenderer::RenderArray(const Json::Value& list, const std::vector<std::string>& columns,
                                bool noColor, OutputTarget& out) {
    RenderArray(ListItems(list), columns, noColor, out);
}

void TableRenderer::RenderArray(const ListItems& list, const std::vector<std::string>& columns, bool noColor,
                                OutputTarget& out) {
    if (list.NotAnArray() != nullptr) return;
    std::vector<std::string> headers;
    headers.reserve(columns.size());
    for (const std::string& column : columns)
        headers.push_back(Platform::VisibleText(ColumnResolver::Header(column)));
    std::vector<Row> rows;
    // A column is numeric when the first item with a non-null value there holds a number.
    std::vector<std::optional<bool>> numeric(columns.size());
    ItemColumns found(columns);
    std::string cell;
    list.ForEachInPlace([&](const auto& item) {
        const std::vector<std::optional<ColumnValue>>& values = found.Find(item);
        Row& row = rows.emplace_back();
        row.reserve(columns.size());
        for (std::size_t i = 0; i < columns.size(); ++i) {
            cell.clear();
            if (values[i]) {
                if (!numeric[i] && values[i]->kind != Json::Kind::Null)
                    numeric[i] = values[i]->kind == Json::Kind::Number;
                ColumnResolver::AppendCell(cell, *values[i], found.Paths()[i]);
            }
            row.push_back(ShownCell(cell));
        }
    });
    std::vector<bool> numericColumns;
    numericColumns.reserve(numeric.size());
    for (const std::optional<bool>& decided : numeric) numericColumns.push_back(decided.value_or(false));
    RenderTable(headers, rows, numericColumns, noColor, out);
}

void TableRenderer::RenderObject(const Json::Value& object, bool noColor, OutputTarget& out) {
    if (!object.IsObject()) return;
    std::vector<Row> rows;
    std::vector<const Json::Member*> arrays;
    for (const Json::Member& member : object.Members()) {
        const auto& [name, value] = member;
        if (value.IsArray()) {
            arrays.push_back(&member);
        } else if (value.IsObject()) {
            FlattenObject(value, ColumnResolver::Header(name), rows);
        } else {
            rows.push_back(FieldRow(ColumnResolver::Header(name), value));
        }
    }
    RenderTable({"Field", "Value"}, rows, std::nullopt, noColor, out);
    for (const Json::Member* member : arrays) {
        const auto& items = member->second.Items();
        if (items.empty()) continue;
        const std::vector<std::string> columns = ColumnResolver::AutoColumns(items.front());
        if (columns.empty()) continue;
        out.WriteLine();
        out.WriteLine(Platform::VisibleText(ColumnResolver::Header(member->first)) + " (" +
                      std::to_string(items.size()) + ")");
        RenderArray(member->second, columns, noColor, out);
    }
}

void TableRenderer::RenderTable(const std::vector<std::string>& headers, const std::vector<Row>& rows,
                                const std::optional<std::vector<bool>>& numeric, bool noColor,
                                OutputTarget& out) {
    // An empty table without columns still needs a frame wide enough for its notice.
    if (headers.empty() && rows.empty()) return RenderTable({std::string()}, rows, numeric, noColor, out);
    std::vector<int> widths;
    widths.reserve(headers.size());
    for (const std::string& header : headers) widths.push_back(TextWidth(header));
    for (const Row& row : rows)
        for (std::size_t i = 0; i < std::min(row.size(), widths.size()); ++i)
            widths[i] = std::max(widths[i], TextWidth(row[i]));

    const std::optional<int> terminal = out.TerminalWidth();
    widths = FitWidths(std::move(widths),
                       terminal ? std::max(*terminal, MinimumLineWidth) : std::numeric_limits<int>::max());
    const int visible =
        static_cast<int>(std::count_if(widths.begin(), widths.end(), [](int w) { return w >= 0; }));
    const int hidden = static_cast<int>(widths.size()) - visible;
    const int notice = static_cast<int>(NoResults.size()) + 2;
    if (rows.empty() && visible > 0 && InnerWidth(widths, visible) < notice)
        widths[static_cast<std::size_t>(visible - 1)] += notice - InnerWidth(widths, visible);

    out.WriteLine(Border(Top, widths, visible));
    std::string line;
    FormatRow(line, headers, widths, numeric, visible, hidden, noColor, true);
    out.WriteLine(line);
    if (rows.empty()) {
        WriteNoResults(widths, visible, hidden > 0 ? HiddenEdge : Vertical, out);
        return;
    }
    out.WriteLine(Border(Separator, widths, visible));
    for (const Row& row : rows) {
        line.clear();
        FormatRow(line, row, widths, numeric, visible, hidden, noColor, false);
        out.WriteLine(line);
    }
    out.WriteLine(Border(Bottom, widths, visible));
}

void TableRenderer::FormatRow(std::string& line, const Row& cells, const std::vector<int>& widths,
                              const std::optional<std::vector<bool>>& numeric, int visible, int hidden,
                              bool noColor, bool header) {
    line.append(Vertical);
    for (int i = 0; i < visible; ++i) {
        const auto column = static_cast<std::size_t>(i);
        if (i > 0) line.append(Vertical);
        std::string_view text = column < cells.size() ? std::string_view(cells[column]) : std::string_view();
        const int width = widths[column];
        int length = TextWidth(text);
        std::string cut;
        if (length > width) {
            cut = Truncate(text, width);
            text = cut;
            length = TextWidth(text);
        }
        const auto padding = static_cast<std::size_t>(std::max(width - length, 0));
        const bool right = !header && numeric && column < numeric->size() && (*numeric)[column];
        const bool bold = header && !noColor;
        line.push_back(' ');
        if (bold) line.append(Bold);
        if (right) line.append(padding, ' ');
        line.append(text);
        if (!right) line.append(padding, ' ');
        if (bold) line.append(Reset);
        line.push_back(' ');
    }
    line.append(hidden > 0 ? HiddenEdge : Vertical);
}

std::vector<int> TableRenderer::FitWidths(std::vector<int> widths, int maxLineWidth) {
    // Each column takes its text, two blanks and one frame character; one more closes the line.
    long long lineWidth = 1;
    for (const int width : widths) lineWidth += width + 3;
    if (lineWidth <= maxLineWidth || widths.size() <= 1) return widths;
    for (std::size_t i = widths.size() - 1; i >= 1; --i) {
        lineWidth -= widths[i] + 3;
        widths[i] = -1;
        if (lineWidth <= maxLineWidth) break;
    }
    return widths;
}

std::string TableRenderer::Truncate(std::string_view text, int width) {
    if (TextWidth(text) <= width) return std::string(text);
    std::string cut(Unicode::Utf16Prefix(text, static_cast<std::size_t>(std::max(width - 1, 0))));
    cut.append(Ellipsis);
    return cut;
}

void TableRenderer::FlattenObject(const Json::Value& object, const std::string& prefix,
                                  std::vector<Row>& rows) {
    for (const auto& [name, value] : object.Members()) {
        std::string label = prefix + " - " + ColumnResolver::Header(name);
        if (value.IsObject()) {
            FlattenObject(value, label, rows);
        } else if (!value.IsArray()) {
            rows.push_back(FieldRow(label, value));
        }
    }
}

std::string TableRenderer::FormatValue(const Json::Value& value) {
    switch (value.GetKind()) {
        case Json::Kind::String:
        case Json::Kind::Number:
            return value.Text();
        case Json::Kind::Boolean:
            return value.AsBool() ? "true" : "false";
        default:
            return {};
    }
}

}  // namespace Korvane::Cli::Output
