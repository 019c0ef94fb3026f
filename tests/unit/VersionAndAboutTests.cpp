/*
 * Checks three static helpers of the command-line actions against tables of inputs: parsing and
 * ordering of semantic versions, reduction of a release text to its numeric fields, and masking of
 * a key for display. The tests share no state, so a new case is just a new row, except in the
 * ordered version list, where a row's position is itself the expectation.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Korvane.Cli/actions/AboutAction.h"
#include "Korvane.Cli/actions/ConfigActions.h"
#include "Korvane.Cli/actions/VersionAction.h"

using Korvane::Cli::Actions::AboutAction;
using Korvane::Cli::Actions::ConfigGetAction;
using Korvane::Cli::Actions::VersionAction;

TEST(VersionAction, PrecedenceFollowsSemanticVersioning) {
    // Lowest first; numeric identifiers by value (beta.2 before beta.11), before non-numeric ones.
    const std::vector<std::string> ordered = {
        "1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-alpha.beta",
        "1.0.0-beta",  "1.0.0-beta.2",  "1.0.0-beta.11",
        "1.0.0-rc.1",  "1.0.0",         "1.0.1",
        "1.2.0",       "2.0.0",         "18446744073709551615.0.0",
    };
    // Each pair is met once, as j starts past i, and is compared both ways, so a row in the wrong
    // place fails against its neighbours.
    for (std::size_t i = 0; i < ordered.size(); ++i) {
        EXPECT_EQ(VersionAction::CompareSemVer(ordered[i], ordered[i]), 0) << ordered[i];
        for (std::size_t j = i + 1; j < ordered.size(); ++j) {
            EXPECT_EQ(VersionAction::CompareSemVer(ordered[i], ordered[j]), -1)
                << ordered[i] << " < " << ordered[j];
            EXPECT_EQ(VersionAction::CompareSemVer(ordered[j], ordered[i]), 1)
                << ordered[j] << " > " << ordered[i];
        }
    }
}

TEST(VersionAction, EqualPrecedenceAndTextsThatDoNotParse) {
    const std::pair<const char*, const char*> equal[] = {
        {"1.0.0+build.5", "1.0.0"},
        {"v1.0.0", "1.0.0"},
        {"V2.0.0", "vv2.0.0"},
        {" 1.0.0\t", "1.0.0"},
        {"01.002.0", "1.2.0"},
        {"1.0.0-rc.1+exp.sha", "1.0.0-rc.1"},
        // Numeric identifiers in the ordinary integer form: a sign is tolerated.
        {"1.0.0-a.-0", "1.0.0-a.0"},
    };
    for (const auto& [a, b] : equal) EXPECT_EQ(VersionAction::CompareSemVer(a, b), 0) << a << " = " << b;

    // 18446744073709551616 is one more than the largest unsigned 64-bit value, which the ordered
    // list accepts as a major version; overflow must fail the parse, not wrap to 0.
    for (const char* text : {"1.0", "1.0.0.0", "", "v", "1.0.0-", "1.0.0-alpha..1", "1.0.0-alpha.", "a.b.c",
                             "1.-1.0", "1.+1.0", "1. 0.0", "1..0", "18446744073709551616.0.0", "1.0.x"}) {
        EXPECT_FALSE(VersionAction::TryParse(text)) << text;
        EXPECT_EQ(VersionAction::CompareSemVer(text, "1.0.0"), std::nullopt) << text;
        EXPECT_EQ(VersionAction::CompareSemVer("1.0.0", text), std::nullopt) << text;
    }
}

TEST(VersionAction, ParsesCoreAndPreReleaseIdentifiers) {
    const auto parsed = VersionAction::TryParse("v12.34.56-rc.1.x-y+build.7-z");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->major, 12u);
    EXPECT_EQ(parsed->minor, 34u);
    EXPECT_EQ(parsed->patch, 56u);
    // Identifiers split at dots only, so x-y keeps its hyphen, and nothing after the + reaches the
    // list.
    EXPECT_EQ(parsed->preRelease, (std::vector<std::string>{"rc", "1", "x-y"}));
}

TEST(AboutAction, OsVersionTakesTheLeadingNumericFields) {
    // The result has two to four fields: "6" is padded to 6.0, a fifth field is dropped, and
    // "10.rc1" stops after the 10 and is then padded to 10.0.
    const std::pair<const char*, const char*> cases[] = {
        {"6.1.0-18-amd64", "6.1.0"},
        {"5.15.153.1-microsoft-standard-WSL2", "5.15.153.1"},
        {"1.2.3.4.5", "1.2.3.4"},
        {"6", "6.0"},
        {"6.", "6.0"},
        {"10.rc1", "10.0"},
        {"", "0.0"},
        {"unknown", "0.0"},
    };
    for (const auto& [release, expected] : cases)
        EXPECT_EQ(AboutAction::OsVersion(release), expected) << release;
}

TEST(ConfigGetAction, MasksAllButTheLastFourCharacters) {
    // Eight characters are masked whole while nine show the last four, so a visible tail leaves at
    // least five characters hidden. The stars are a fixed four and do not tell the length.
    const std::pair<const char*, const char*> cases[] = {
        {"", "****"},
        {"12345678", "****"},
        {"123456789", "****6789"},
        {"sk_live_abcdefWXYZ", "****WXYZ"},
        // Characters, not bytes: nine characters of which the last four are not ASCII.
        {"abcde\u00e9\u20ac\u65e5\U0001F600", "****\u00e9\u20ac\u65e5\U0001F600"},
        {"\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9", "****"},
    };
    for (const auto& [key, masked] : cases) EXPECT_EQ(ConfigGetAction::MaskKey(key), masked) << key;
}
