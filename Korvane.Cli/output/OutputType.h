/*
 * Numbers the forms a result can be printed in, from 0 to 9.
 */
#pragma once

namespace Korvane::Cli::Output {

enum class OutputType {
    Table = 0,
    Json = 1,
    CompactJson = 2,
    ColoredJson = 3,
    Yaml = 4,
    Markdown = 5,
    CsvEu = 6,
    CsvUs = 7,
    Tsv = 8,
    Toon = 9,
};

}  // namespace Korvane::Cli::Output
