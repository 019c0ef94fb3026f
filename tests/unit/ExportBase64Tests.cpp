#include <gtest/gtest.h>

#include "Korvane.Cli/platform/Base64.h"

using Korvane::Cli::Platform::DecodeBase64;

TEST(ExportBase64, DecodesStandardBase64AndRefusesAnythingElse) {
    const struct {
        std::string text;
        std::optional<std::string> bytes;
    } cases[] = {
        {"", ""},
        {" \r\n\t", ""},
        {"YQ==", "a"},
        {"YWI=", "ab"},
        {"YWJj", "abc"},
        {"YWJjZA==", "abcd"},
        {" Y W\r\nJj\t", "abc"},
        {"YW Jj ZA = =", "abcd"},
        {"+/+/", "\xFB\xFF\xBF"},
        {"AAAA", std::string(3, '\0')},
        {"YQ", std::nullopt},
        {"YQ=", std::nullopt},
        {"Y===", std::nullopt},
        {"====", std::nullopt},
        {"YQ=a", std::nullopt},
        {"YQ==YQ==", std::nullopt},
        {"YQ==\n", "a"},
        {"-_-_", std::nullopt},
        {"YWJj\v", std::nullopt},
        {"\"YWJj\"", std::nullopt},
        {std::string("YW\0j", 4), std::nullopt},
        {"YWJj\xC3\xA9", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(DecodeBase64(c.text), c.bytes) << testing::PrintToString(c.text);
}
