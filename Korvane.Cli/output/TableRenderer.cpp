#include "Korvane.Cli/output/TableRenderer.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <limits>
#include <utility>

#include "Korvane.Cli/output/TextBuffer.h"
#include "Korvane.Cli/platform/Console.h"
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

TableRenderer::Row FieldRow(std::string_view label, const Json::Value& value) {
    return {Platform::VisibleText(label), Platform::VisibleText(TableRenderer::FormatValue(value))};
}

// The shown cells of a table's rows in one text, each with its end and its width: a long list
// costs no allocation per cell, and each width is measured once.
class Cells {
  public:
    explicit Cells(std::size_t columns) : columns_(columns), buffer_(text_) {}

    // A cell already fit to be shown.
    void Add(std::string_view shown) {
        buffer_.Append(shown);
        End(TextWidth(shown));
    }
    // Tables are for people: every text from the data shows its control characters as escapes,
    // and the cut of a long cell never splits one. The width comes from the same walk.
    void AddShown(std::string_view text) {
        if (text.size() <= CellLimit && Platform::ShownAsItIsEnd(text) == text.size()) {
            buffer_.Append(text);
            return End(static_cast<int>(text.size()));
        }
        visible_.clear();
        std::size_t shown;
        if (!Platform::AppendVisiblePrefix(visible_, text, CellLimit, shown)) {
            visible_.clear();
            Platform::AppendVisiblePrefix(visible_, text, CellLimit - 1, shown);
            visible_.append(Ellipsis);
            ++shown;
        }
        buffer_.Append(visible_);
        End(static_cast<int>(shown));
    }
    void EndRow() { ++rows_; }

    std::size_t Rows() const { return rows_; }
    std::size_t Columns() const { return columns_; }
    std::string_view Text(std::size_t row, std::size_t column) const {
        const std::size_t at = row * columns_ + column;
        const std::size_t start = at == 0 ? 0 : cells_[at - 1].end;
        return std::string_view(text_.data() + start, cells_[at].end - start);
    }
    int Width(std::size_t row, std::size_t column) const {
        const int width = cells_[row * columns_ + column].width;
        return width == MaxKeptWidth ? TextWidth(Text(row, column)) : width;
    }

  private:
    // A long list holds hundreds of thousands of cells: each takes 8 bytes, in blocks that are
    // never moved as the list grows, so its memory is touched once. A width too large to keep
    // is measured again from the text.
    static constexpr int MaxKeptWidth = 0xFFFF;
    struct Cell {
        std::uint64_t end : 48;
        std::uint64_t width : 16;
    };
    void End(int width) {
        cells_.push_back({buffer_.Size(), static_cast<std::uint64_t>(std::min(width, MaxKeptWidth))});
    }

    std::size_t columns_;
    std::size_t rows_ = 0;
    std::string text_, visible_;
    TextBuffer buffer_;
    std::deque<Cell> cells_;
};

// A cell's text as it fits its column: a start of the text, followed by the cut mark when the
// text is longer than the column (which only a caller's own widths bring about).
struct Fitted {
    std::string_view kept;
    bool cut;
    int length;  // in code units, the mark included
};

Fitted Fit(std::string_view text, int length, int width) {
    if (length <= width) return {text, false, length};
    const std::string_view kept =
        Unicode::Utf16Prefix(text, static_cast<std::size_t>(std::max(width - 1, 0)));
    return {kept, true, TextWidth(kept) + 1};
}

// One table line (without its line end); `cell(i)` answers the text of column i and its width,
// and `right[i]` whether it is right-aligned (none are beyond its size).
template <typename Cell>
void AppendRow(TextBuffer& line, Cell cell, const std::vector<int>& widths, const std::vector<char>& right,
               int visible, int hidden, bool bold) {
    // The frame and the blanks around it between two cells go as one piece.
    static constexpr std::string_view First = "\u2502 ", Between = " \u2502 ";
    for (int i = 0; i < visible; ++i) {
        const auto column = static_cast<std::size_t>(i);
        line.Append(i == 0 ? First : Between);
        const auto [text, length] = cell(column);
        const Fitted fitted = Fit(text, length, widths[column]);
        const auto blanks = static_cast<std::size_t>(std::max(widths[column] - fitted.length, 0));
        const bool alignRight = column < right.size() && right[column];
        if (bold) line.Append(Bold);
        if (alignRight) line.AppendBlanks(blanks);
        line.Append(fitted.kept);
        if (fitted.cut) line.Append(Ellipsis);
        if (!alignRight) line.AppendBlanks(blanks);
        if (bold) line.Append(Reset);
    }
    line.Append(visible > 0 ? std::string_view(" ") : Vertical);
    line.Append(hidden > 0 ? HiddenEdge : Vertical);
}

// Which data cells are right-aligned: those of the numeric columns.
std::vector<char> RightAligned(const std::optional<std::vector<bool>>& numeric) {
    return numeric ? std::vector<char>(numeric->begin(), numeric->end()) : std::vector<char>();
}

void RenderCells(const std::vector<std::string>& headers, const Cells& cells,
                 const std::optional<std::vector<bool>>& numeric, bool noColor, OutputTarget& out) {
    // An empty table without columns still needs a frame wide enough for its notice.
    if (headers.empty() && cells.Rows() == 0)
        return RenderCells({std::string()}, Cells(1), numeric, noColor, out);
    std::vector<int> widths;
    widths.reserve(headers.size());
    for (const std::string& header : headers) widths.push_back(TextWidth(header));
    for (std::size_t row = 0; row < cells.Rows(); ++row)
        for (std::size_t i = 0; i < widths.size(); ++i) widths[i] = std::max(widths[i], cells.Width(row, i));

    const std::optional<int> terminal = out.TerminalWidth();
    widths = TableRenderer::FitWidths(std::move(widths), terminal ? std::max(*terminal, MinimumLineWidth)
                                                                  : std::numeric_limits<int>::max());
    const int visible =
        static_cast<int>(std::count_if(widths.begin(), widths.end(), [](int w) { return w >= 0; }));
    const int hidden = static_cast<int>(widths.size()) - visible;
    const int notice = static_cast<int>(NoResults.size()) + 2;
    if (cells.Rows() == 0 && visible > 0 && InnerWidth(widths, visible) < notice)
        widths[static_cast<std::size_t>(visible - 1)] += notice - InnerWidth(widths, visible);

    out.WriteLine(Border(Top, widths, visible));
    std::string lines;
    TableRenderer::FormatRow(lines, headers, widths, numeric, visible, hidden, noColor, true);
    out.WriteLine(lines);
    if (cells.Rows() == 0) {
        WriteNoResults(widths, visible, hidden > 0 ? HiddenEdge : Vertical, out);
        return;
    }
    lines.assign(Border(Separator, widths, visible)).append(Platform::NewLine);
    {
        TextBuffer buffer(lines);
        const std::vector<char> right = RightAligned(numeric);
        for (std::size_t row = 0; row < cells.Rows(); ++row) {
            const auto cell = [&](std::size_t column) {
                return std::pair(cells.Text(row, column), cells.Width(row, column));
            };
            AppendRow(buffer, cell, widths, right, visible, hidden, false);
            buffer.Append(Platform::NewLine);
            buffer.WriteFullBlock(&out);
        }
        buffer.Flush(out);
    }
    out.WriteLine(Border(Bottom, widths, visible));
}

}  // namespace

void TableRenderer::RenderArray(const Json::Value& list, const std::vector<std::string>& columns,
                                bool noColor, OutputTarget& out) {
    RenderArray(ListItems(list), columns, noColor, out);
}

void TableRenderer::RenderArray(const ListItems& list, const std::vector<std::string>& columns, bool noColor,
                                OutputTarget& out) {
    if (!list.IsArray()) return;
    std::vector<std::string> headers;
    headers.reserve(columns.size());
    for (const std::string& column : columns)
        headers.push_back(Platform::VisibleText(ColumnResolver::Header(column)));
    Cells cells(columns.size());
    // A column is numeric when the first item with a non-null value there holds a number.
    std::vector<std::optional<bool>> numeric(columns.size());
    ItemColumns found(columns);
    std::string scratch;
    list.ForEachInPlace([&](const auto& item) {
        const std::vector<std::optional<ColumnValue>>& values = found.Find(item);
        for (std::size_t i = 0; i < columns.size(); ++i) {
            std::string_view cell;
            if (values[i]) {
                if (!numeric[i] && values[i]->kind != Json::Kind::Null)
                    numeric[i] = values[i]->kind == Json::Kind::Number;
                cell = ColumnResolver::CellText(*values[i], found.Paths()[i], scratch);
            }
            cells.AddShown(cell);
        }
        cells.EndRow();
    });
    std::vector<bool> numericColumns;
    numericColumns.reserve(numeric.size());
    for (const std::optional<bool>& decided : numeric) numericColumns.push_back(decided.value_or(false));
    RenderCells(headers, cells, numericColumns, noColor, out);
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
    // Cells beyond the headers are never shown; missing ones show empty.
    Cells cells(headers.size());
    for (const Row& row : rows) {
        for (std::size_t i = 0; i < headers.size(); ++i)
            cells.Add(i < row.size() ? row[i] : std::string_view());
        cells.EndRow();
    }
    RenderCells(headers, cells, numeric, noColor, out);
}

void TableRenderer::FormatRow(std::string& line, const Row& cells, const std::vector<int>& widths,
                              const std::optional<std::vector<bool>>& numeric, int visible, int hidden,
                              bool noColor, bool header) {
    const auto cell = [&](std::size_t column) {
        const std::string_view text =
            column < cells.size() ? std::string_view(cells[column]) : std::string_view();
        return std::pair(text, TextWidth(text));
    };
    TextBuffer buffer(line);
    // Header texts are always left-aligned.
    AppendRow(buffer, cell, widths, header ? std::vector<char>() : RightAligned(numeric), visible, hidden,
              header && !noColor);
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
    const Fitted fitted = Fit(text, TextWidth(text), width);
    std::string shown(fitted.kept);
    if (fitted.cut) shown.append(Ellipsis);
    return shown;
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
