#include "Korvane.Cli/output/TableRenderer.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <limits>
#include <memory>
#include <span>
#include <utility>

#include "Korvane.Cli/output/ChunkedList.h"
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

// The shown cells of a run of a table's rows in one text, each with its end and its width, and
// the widest cell of each column: a long list costs no allocation per cell, and each width is
// measured once. A CellWriter fills it.
class Cells {
  public:
    explicit Cells(std::size_t columns) : columns_(columns), widths_(columns) {}

    std::size_t Rows() const { return rows_; }
    // The text of a cell and its width.
    std::pair<std::string_view, int> Cell(std::size_t row, std::size_t column) const {
        const std::size_t at = row * columns_ + column;
        const std::size_t start = at == 0 ? 0 : cells_[at - 1].end;
        const Kept& kept = cells_[at];
        const std::string_view text(text_.data() + start, kept.end - start);
        return {text, kept.width == MaxKeptWidth ? TextWidth(text) : static_cast<int>(kept.width)};
    }
    // By column, the width of its widest cell, 0 when there are none.
    const std::vector<int>& Widths() const { return widths_; }
    // Gives back the room its text grew beyond the cells, once they are all written: a long
    // list keeps many runs of cells until its lines are out.
    void Trim() { text_.shrink_to_fit(); }

  private:
    friend class CellWriter;
    // A long list holds hundreds of thousands of cells: each takes 8 bytes, in blocks that are
    // never moved as the list grows, so its memory is touched once. A width too large to keep
    // is measured again from the text.
    static constexpr int MaxKeptWidth = 0xFFFF;
    struct Kept {
        std::uint64_t end : 48;
        std::uint64_t width : 16;
    };

    std::size_t columns_;
    std::size_t rows_ = 0;
    std::vector<int> widths_;
    std::string text_;
    std::deque<Kept> cells_;
};

// Appends cells to a Cells, row by row; the cells hold exactly their text once it is gone.
class CellWriter {
  public:
    explicit CellWriter(Cells& cells) : cells_(cells), buffer_(cells.text_) {}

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
    void EndRow() {
        ++cells_.rows_;
        column_ = 0;
    }

  private:
    void End(int width) {
        int& widest = cells_.widths_[column_++];
        widest = std::max(widest, width);
        cells_.cells_.push_back(
            {buffer_.Size(), static_cast<std::uint64_t>(std::min(width, Cells::MaxKeptWidth))});
    }

    Cells& cells_;
    std::size_t column_ = 0;
    std::string visible_;
    TextBuffer buffer_;
};

// The cells of a table's rows, in runs of consecutive rows made apart, and the widest cell of
// each column over all of them.
class TableCells {
  public:
    explicit TableCells(std::size_t columns) : widths_(columns) {}

    void Add(std::unique_ptr<Cells> run) {
        for (std::size_t i = 0; i < widths_.size(); ++i) widths_[i] = std::max(widths_[i], run->Widths()[i]);
        firstRows_.push_back(rows_);
        rows_ += run->Rows();
        runs_.push_back(std::move(run));
    }

    std::size_t Rows() const { return rows_; }
    const std::vector<int>& Widths() const { return widths_; }
    // Calls row(cells, rowInCells) for each of the `count` rows from row `first`, in order.
    template <typename Row>
    void ForEachRow(std::size_t first, std::size_t count, Row row) const {
        auto run = static_cast<std::size_t>(std::upper_bound(firstRows_.begin(), firstRows_.end(), first) -
                                            firstRows_.begin()) -
                   1;
        for (std::size_t at = first; at < first + count; ++at) {
            while (at - firstRows_[run] >= runs_[run]->Rows()) ++run;
            row(*runs_[run], at - firstRows_[run]);
        }
    }

  private:
    std::size_t rows_ = 0;
    std::vector<int> widths_;
    std::vector<std::size_t> firstRows_;
    // Each where it was made: moving cells would copy them, as moving a deque may throw.
    std::vector<std::unique_ptr<Cells>> runs_;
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

// Where a table's columns stand and how its data cells align.
struct Layout {
    std::vector<int> widths;  // -1 for a hidden column
    std::vector<char> right;
    int visible, hidden;
};

// The lines of the `count` data rows from row `first`; `out`, when given, takes each full block.
void AppendRows(TextBuffer& lines, const TableCells& cells, std::size_t first, std::size_t count,
                const Layout& layout, OutputTarget* out) {
    if (count == 0) return;
    cells.ForEachRow(first, count, [&](const Cells& run, std::size_t row) {
        const auto cell = [&](std::size_t column) { return run.Cell(row, column); };
        AppendRow(lines, cell, layout.widths, layout.right, layout.visible, layout.hidden, false);
        lines.Append(Platform::NewLine);
        lines.WriteFullBlock(out);
    });
}

// Writes the table. Given the items its rows were made from, one row each, the rows' lines are
// laid out in runs of those items, on worker threads when the list is long.
void RenderCells(const std::vector<std::string>& headers, const TableCells& cells,
                 const std::optional<std::vector<bool>>& numeric, bool noColor, OutputTarget& out,
                 std::optional<std::span<const std::string_view>> items = std::nullopt) {
    // An empty table without columns still needs a frame wide enough for its notice.
    if (headers.empty() && cells.Rows() == 0)
        return RenderCells({std::string()}, TableCells(1), numeric, noColor, out);
    std::vector<int> widths;
    widths.reserve(headers.size());
    for (std::size_t i = 0; i < headers.size(); ++i)
        widths.push_back(std::max(TextWidth(headers[i]), cells.Widths()[i]));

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
    out.WriteLine(Border(Separator, widths, visible));
    const Layout layout{std::move(widths), RightAligned(numeric), visible, hidden};
    if (items) {
        const auto writeRun = [&](std::string& text, std::span<const std::string_view> run,
                                  std::size_t first) {
            TextBuffer buffer(text);
            AppendRows(buffer, cells, first, run.size(), layout, nullptr);
        };
        WriteInChunks(*items, writeRun, out);
    } else {
        lines.clear();
        TextBuffer buffer(lines);
        AppendRows(buffer, cells, 0, cells.Rows(), layout, &out);
        buffer.Flush(out);
    }
    out.WriteLine(Border(Bottom, layout.widths, visible));
}

// The cells of a run of a list's items, and by column whether the first of them with a value
// other than null there holds a number (none where none has one).
struct ItemCells {
    std::unique_ptr<Cells> cells;
    std::vector<std::optional<bool>> numeric;
};

// forEachItem(add) calls add(item) for each item of the run, in order.
template <typename ForEachItem>
ItemCells MakeItemCells(const std::vector<std::string>& columns, ForEachItem forEachItem) {
    ItemCells made{std::make_unique<Cells>(columns.size()), std::vector<std::optional<bool>>(columns.size())};
    {
        CellWriter writer(*made.cells);
        ItemColumns found(columns);
        std::string scratch;
        forEachItem([&](const auto& item) {
            const std::vector<std::optional<ColumnValue>>& values = found.Find(item);
            for (std::size_t i = 0; i < columns.size(); ++i) {
                std::string_view cell;
                if (values[i]) {
                    if (!made.numeric[i] && values[i]->kind != Json::Kind::Null)
                        made.numeric[i] = values[i]->kind == Json::Kind::Number;
                    cell = ColumnResolver::CellText(*values[i], found.Paths()[i], scratch);
                }
                writer.AddShown(cell);
            }
            writer.EndRow();
        });
    }
    made.cells->Trim();
    return made;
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
    TableCells cells(columns.size());
    // A column is numeric when the first item with a non-null value there holds a number.
    std::vector<std::optional<bool>> numeric(columns.size());
    const auto keep = [&](ItemCells&& made) {
        for (std::size_t i = 0; i < numeric.size(); ++i)
            if (!numeric[i]) numeric[i] = made.numeric[i];
        cells.Add(std::move(made.cells));
    };
    // Checked item texts are made into cells in runs, on worker threads when the list is long.
    const auto texts = list.ItemTexts();
    if (texts) {
        const auto makeRun = [&](std::span<const std::string_view> run, std::size_t) {
            return MakeItemCells(columns, [run](const auto& add) {
                for (const std::string_view item : run) add(JsonView(item));
            });
        };
        ForEachChunkInOrder(*texts, makeRun, keep);
    } else {
        keep(MakeItemCells(columns, [&list](const auto& add) { list.ForEachInPlace(add); }));
    }
    std::vector<bool> numericColumns;
    numericColumns.reserve(numeric.size());
    for (const std::optional<bool>& decided : numeric) numericColumns.push_back(decided.value_or(false));
    RenderCells(headers, cells, numericColumns, noColor, out, texts);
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
    auto run = std::make_unique<Cells>(headers.size());
    {
        CellWriter writer(*run);
        for (const Row& row : rows) {
            for (std::size_t i = 0; i < headers.size(); ++i)
                writer.Add(i < row.size() ? row[i] : std::string_view());
            writer.EndRow();
        }
    }
    TableCells cells(headers.size());
    cells.Add(std::move(run));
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
