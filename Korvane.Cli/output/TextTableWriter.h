#pragma once

#include <string>
#include <vector>

#include "Korvane.Cli/output/ListItems.h"
#include "Korvane.Cli/output/OutputTarget.h"

namespace Korvane::Cli::Output {

// The forms that print a list as lines of text cells: Markdown and the separated values (CSV,
// TSV). Files and pipes get the data exact (but for Markdown's line breaks, written as "<br>" so
// that a row stays one line); a terminal shows its control characters as escapes.
// Their named steps are those of OutputFormatter (WriteMarkdownArray, WriteCsvArray, CsvEscape).
class TextTableWriter {
  public:
    TextTableWriter() = delete;

    // The header line, Markdown's rule below it, then a line per item; a list that is not an
    // array is refused once the header is out. Both answer 0.
    static int WriteMarkdown(const ListItems& list, const std::vector<std::string>& columns,
                             OutputTarget& out);
    static int WriteSeparated(const ListItems& list, const std::vector<std::string>& columns, char separator,
                              OutputTarget& out);
};

}  // namespace Korvane::Cli::Output
