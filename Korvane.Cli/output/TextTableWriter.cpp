#include "Korvane.Cli/output/TextTableWriter.h"

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#include "Korvane.Cli/output/ByteScan.h"
#include "Korvane.Cli/output/ChunkedList.h"
#include "Korvane.Cli/output/ColumnResolver.h"
#include "Korvane.Cli/output/OutputFormatter.h"
#include "Korvane.Cli/output/TextBuffer.h"
#include "Korvane.Cli/output/WrongKind.h"
#include "Korvane.Cli/platform/Console.h"
#include "Korvane.Cli/platform/VisibleText.h"

namespace Korvane::Cli::Output {

namespace {

// The fixed texts of a form of lines of cells (Markdown, CSV, TSV) and how it escapes a cell.
// Files and pipes get the data exact; a terminal shows its control characters as escapes,
// keeping the line breaks, which CSV and TSV carry inside a quoted cell and Markdown as "<br>".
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

// The bytes a Markdown cell does not hold as they stand: the bar, and the line breaks that would end
// the table's row.
constexpr ByteClasses MarkdownSpecial = [] {
    ByteClasses special{};
    special['|'] = special['\r'] = special['\n'] = 1;
    return special;
}();

// A bar is written as "\|"; a line break (LF, CR LF or a lone CR) as "<br>", the line break that
// a Markdown table keeps inside its cell and that its readers show as one.
void AppendMarkdownCell(TextBuffer& out, std::string_view text) {
    for (std::size_t pos; (pos = FindClassed(text, 0, MarkdownSpecial)) < text.size();) {
        out.Append(text.substr(0, pos));
        const char c = text[pos];
        out.Append(c == '|' ? "\\|" : "<br>");
        const bool crLf = c == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n';
        text.remove_prefix(pos + (crLf ? 2 : 1));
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

}  // namespace

int TextTableWriter::WriteMarkdown(const ListItems& list, const std::vector<std::string>& columns,
                                   OutputTarget& out) {
    const LineForm form{"| ", " | ", " |", AppendMarkdownCell, out.IsTerminal()};
    WriteCellLines(form, true, list, columns, out);
    return 0;
}

int TextTableWriter::WriteSeparated(const ListItems& list, const std::vector<std::string>& columns,
                                    char separator, OutputTarget& out) {
    const LineForm form{"", std::string_view(&separator, 1), "", CsvCell(separator), out.IsTerminal()};
    WriteCellLines(form, false, list, columns, out);
    return 0;
}

int OutputFormatter::WriteMarkdownArray(const Json::Value& list, const std::vector<std::string>& columns,
                                        OutputTarget& out) {
    return TextTableWriter::WriteMarkdown(ListItems(list), columns, out);
}

int OutputFormatter::WriteCsvArray(const Json::Value& list, const std::vector<std::string>& columns,
                                   char separator, OutputTarget& out) {
    return TextTableWriter::WriteSeparated(ListItems(list), columns, separator, out);
}

std::string OutputFormatter::CsvEscape(std::string_view text, char separator) {
    std::string cell;
    {
        TextBuffer buffer(cell);
        CsvCell{separator}(buffer, text);
    }
    return cell;
}

}  // namespace Korvane::Cli::Output
