#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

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

// What prints a form. The row forms (the box table, Markdown and the separated values) print a
// list as rows of its columns, a single object as the Field/Value table and a node as indented
// JSON; the others print the whole document in every case.
enum class Writer { Table, Markdown, Separated, Json, CompactJson, ColoredJson, Yaml, Toon };

// A flag that selects a form; the flags are listed in the help, and win over each other, by rank.
struct Shorthand {
    std::string_view flag;
    int rank = 0;
};

struct OutputForm {
    OutputType type;
    // The name --output takes, listed in its help, its allowed values and the hint of a bad name.
    std::string_view name;
    // Other names --output takes.
    std::array<std::string_view, 2> aliases;
    Shorthand shorthand;
    Writer writer;
    // Between the cells of a separated form.
    char separator = '\0';

    // Whether the form answers to the text, trimmed and lower-cased.
    constexpr bool AnswersTo(std::string_view text) const {
        return text == name || std::ranges::any_of(aliases, [text](std::string_view alias) {
                   return !alias.empty() && alias == text;
               });
    }
};

// Every form, in the order of its type.
inline constexpr OutputForm OutputForms[] = {
    {OutputType::Table, "table", {}, {}, Writer::Table},
    {OutputType::Json, "json", {}, {"--json", 1}, Writer::Json},
    {OutputType::CompactJson, "compact-json", {"compactjson"}, {}, Writer::CompactJson},
    {OutputType::ColoredJson, "colored-json", {"coloredjson"}, {"--cjson", 3}, Writer::ColoredJson},
    {OutputType::Yaml, "yaml", {"yml"}, {"--yaml", 2}, Writer::Yaml},
    {OutputType::Markdown, "markdown", {"md"}, {"--md", 4}, Writer::Markdown},
    {OutputType::CsvEu, "csv-eu", {"csveu"}, {}, Writer::Separated, ';'},
    {OutputType::CsvUs, "csv-us", {"csvus", "csv"}, {"--csv", 6}, Writer::Separated, ','},
    {OutputType::Tsv, "tsv", {}, {"--tsv", 5}, Writer::Separated, '\t'},
    {OutputType::Toon, "toon", {}, {"--toon", 7}, Writer::Toon},
};

constexpr std::size_t OutputFormCount = std::size(OutputForms);

static_assert([] {
    for (std::size_t i = 0; i < OutputFormCount; ++i)
        if (static_cast<std::size_t>(OutputForms[i].type) != i) return false;
    return true;
}());

// Appends the names of every form, joined by ", ", the table's followed by `afterTable`; for a text
// built at compile time as well as at run time.
template <typename Text>
constexpr void AppendFormNames(Text& text, std::string_view afterTable = {}) {
    for (const OutputForm& form : OutputForms) {
        if (form.type != OutputForms[0].type) text += ", ";
        text += form.name;
        if (form.type == OutputType::Table) text += afterTable;
    }
}

// The form of a type; a value that names no form is the table.
constexpr const OutputForm& FormOf(OutputType type) {
    const auto index = static_cast<std::size_t>(type);
    return index < OutputFormCount ? OutputForms[index] : OutputForms[0];
}

constexpr std::size_t ShorthandCount = static_cast<std::size_t>(
    std::ranges::count_if(OutputForms, [](const OutputForm& form) { return !form.shorthand.flag.empty(); }));

// The forms that have a flag, by its rank.
inline constexpr std::array<OutputForm, ShorthandCount> ShorthandForms = [] {
    std::array<OutputForm, ShorthandCount> forms{};
    for (const OutputForm& form : OutputForms)
        if (!form.shorthand.flag.empty()) forms[static_cast<std::size_t>(form.shorthand.rank - 1)] = form;
    return forms;
}();
static_assert(std::ranges::none_of(ShorthandForms,
                                   [](const OutputForm& form) { return form.shorthand.flag.empty(); }),
              "each flag has a rank of its own, from 1");

}  // namespace Korvane::Cli::Output
