#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "Korvane.Cli/output/OutputFormatter.h"

using namespace Korvane::Cli;
using Output::OutputFormatter;
using Output::OutputTarget;
using Output::OutputType;

// Every output form of a few lists, byte for byte as recorded in tests/unit/golden: the proof
// that a faster writer prints exactly what the program printed before. KORVANE_UPDATE_GOLDEN=1
// records the current output instead (review the diff before committing it).
namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

struct Fixture {
    const char* name;
    std::optional<std::string> defaultColumns;
};

struct Form {
    const char* name;
    OutputType type;
    bool noColor;
    std::optional<int> terminalWidth = std::nullopt;  // none: a file or pipe
};

}  // namespace

TEST(OutputGolden, EveryFormOfEveryListIsUnchanged) {
    const Fixture fixtures[] = {
        // Nested paths, a case-insensitive match, an array and a missing member as columns.
        {"mixed",
         "id|number|companyName|EMAIL|createdAt|totalAmount|address.city|address.geo.lat|tags|missing"},
        {"uniform", std::nullopt},  // the first item's scalar members
        {"paged", "id|companyName|address.city"},
        // Cells that need cutting, escaping or quoting, names written with escapes, items whose
        // members come in another order, and an item that is no object.
        {"cells", "id|name|note|long|astral|controls|cutEscape|wide|balance|flag|sub.deep.x|sub|list"},
    };
    const Form forms[] = {
        {"table", OutputType::Table, true},
        {"json", OutputType::Json, true},
        {"compact-json", OutputType::CompactJson, true},
        {"colored-json", OutputType::ColoredJson, false},
        {"yaml", OutputType::Yaml, true},
        {"markdown", OutputType::Markdown, true},
        {"csv-eu", OutputType::CsvEu, true},
        {"csv-us", OutputType::CsvUs, true},
        {"tsv", OutputType::Tsv, true},
        {"toon", OutputType::Toon, true},
        // A terminal: tables hide the columns that do not fit, the text forms show control
        // characters as escapes, and YAML and TOON the bidirectional controls they leave raw.
        {"table-terminal", OutputType::Table, true, 120},
        {"markdown-terminal", OutputType::Markdown, true, 120},
        {"csv-us-terminal", OutputType::CsvUs, true, 120},
        {"yaml-terminal", OutputType::Yaml, true, 120},
        {"toon-terminal", OutputType::Toon, true, 120},
    };
    const std::string dir = KORVANE_GOLDEN_DIR;
    const bool update = std::getenv("KORVANE_UPDATE_GOLDEN") != nullptr;
    for (const Fixture& fixture : fixtures) {
        const std::string json = ReadFile(dir + "/" + fixture.name + ".json");
        ASSERT_FALSE(json.empty()) << fixture.name;
        for (const Form& form : forms) {
            std::string text;
            OutputTarget out(text, form.terminalWidth);
            ASSERT_EQ(OutputFormatter::WriteList(json, form.type, fixture.defaultColumns, std::nullopt,
                                                 form.noColor, out),
                      0);
            const std::string golden = dir + "/" + fixture.name + "." + form.name;
            if (update) WriteFile(golden, text);
            EXPECT_EQ(text, ReadFile(golden)) << golden;
        }
    }
}
