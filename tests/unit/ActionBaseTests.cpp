#include <gtest/gtest.h>

#include "Korvane.Cli/actions/AboutAction.h"
#include "Korvane.Cli/actions/ActionBase.h"

using namespace Korvane::Cli;
using Actions::ActionBase;
using Output::OutputType;

TEST(ActionBase, HttpStatusTables) {
    struct Case {
        int status;
        const char* code;
        int exitCode;
        bool hasHint;
    } cases[] = {
        {400, "validation_error", 1, true}, {422, "validation_error", 1, true},
        {401, "unauthorized", 4, true},     {403, "unauthorized", 4, true},
        {404, "not_found", 3, true},        {409, "conflict", 5, true},
        {500, "api_error", 1, false},       {418, "api_error", 1, false},
        {302, "api_error", 1, false},
    };
    for (const auto& c : cases) {
        const auto [code, hint] = ActionBase::ClassifyHttpStatus(c.status);
        EXPECT_EQ(code, c.code) << c.status;
        EXPECT_EQ(!hint.empty(), c.hasHint) << c.status;
        EXPECT_EQ(ActionBase::MapHttpStatusToExitCode(c.status), c.exitCode) << c.status;
    }
    EXPECT_EQ(ActionBase::ClassifyHttpStatus(404).second,
              "The id does not exist. Use 'korvane <entity> list' or 'korvane <entity> find' to locate it.");
}

TEST(ActionBase, ParseDetail) {
    EXPECT_FALSE(ActionBase::ParseDetail(std::nullopt));
    EXPECT_FALSE(ActionBase::ParseDetail(std::string("  \n ")));
    EXPECT_FALSE(ActionBase::ParseDetail(std::string("null")));
    EXPECT_EQ(Json::ToCompact(*ActionBase::ParseDetail(std::string(R"({"error":"x","n":1.50})"))),
              R"({"error":"x","n":1.50})");
    const auto html = ActionBase::ParseDetail(std::string("<html>oops</html>"));
    ASSERT_TRUE(html && html->IsString());
    EXPECT_EQ(html->Text(), "<html>oops</html>");
}

TEST(ActionBase, TryParseOutputType) {
    struct Case {
        std::optional<std::string> name;
        bool ok;
        OutputType type;
    } cases[] = {
        {std::nullopt, true, OutputType::Table},
        {"table", true, OutputType::Table},
        {" JSON ", true, OutputType::Json},
        {"compact-json", true, OutputType::CompactJson},
        {"CompactJson", true, OutputType::CompactJson},
        {"colored-json", true, OutputType::ColoredJson},
        {"coloredjson", true, OutputType::ColoredJson},
        {"yml", true, OutputType::Yaml},
        {"yaml", true, OutputType::Yaml},
        {"md", true, OutputType::Markdown},
        {"markdown", true, OutputType::Markdown},
        {"csv-eu", true, OutputType::CsvEu},
        {"csveu", true, OutputType::CsvEu},
        {"csv", true, OutputType::CsvUs},
        {"csv-us", true, OutputType::CsvUs},
        {"csvus", true, OutputType::CsvUs},
        {"tsv", true, OutputType::Tsv},
        {"toon", true, OutputType::Toon},
        {"", false, OutputType::Table},
        {"  ", false, OutputType::Table},
        {"xml", false, OutputType::Table},
        {"colored json", false, OutputType::Table},
    };
    for (const auto& c : cases) {
        OutputType type = OutputType::Toon;
        EXPECT_EQ(ActionBase::TryParseOutputType(c.name, type), c.ok) << c.name.value_or("<none>");
        if (c.ok) {
            EXPECT_EQ(type, c.type) << *c.name;
        }
    }
}

TEST(AboutAction, VersionFromBuild) {
    EXPECT_EQ(Actions::AboutAction::GetVersion("1.0.4+abc123", "1.0.4.0"), "1.0.4");
    EXPECT_EQ(Actions::AboutAction::GetVersion("2.1.0", "2.1.0.0"), "2.1.0");
    EXPECT_EQ(Actions::AboutAction::GetVersion("", "3.2.1.7"), "3.2.1");
    EXPECT_EQ(Actions::AboutAction::GetVersion("", ""), "0.0.0");
    EXPECT_EQ(Actions::AboutAction::GetVersion(), "1.0.4");
}
