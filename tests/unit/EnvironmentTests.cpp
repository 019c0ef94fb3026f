#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Korvane.Cli/platform/Environment.h"
#include "ScopedEnvironment.h"

using namespace Korvane::Cli::Platform;

TEST(Environment, VariablesAreReadAsTheyAreSet) {
    const Korvane::Tests::ScopedEnvironment environment{
        {"KTE_TEXT", "Zoë 東京"}, {"KTE_EMPTY", ""}, {"KTE_UNSET", std::nullopt}};
    EXPECT_EQ(Environment::Variable("KTE_TEXT"), "Zoë 東京");
    EXPECT_EQ(Environment::Variable("KTE_EMPTY"), "");
    EXPECT_EQ(Environment::Variable("KTE_UNSET"), std::nullopt);
}

TEST(Environment, SettingIfUnsetKeepsWhatIsThere) {
    const Korvane::Tests::ScopedEnvironment environment{
        {"KTE_SET", "shell"}, {"KTE_EMPTY", ""}, {"KTE_NEW", std::nullopt}};
    Environment::SetVariableIfUnset("KTE_SET", "file");
    Environment::SetVariableIfUnset("KTE_EMPTY", "file");
    Environment::SetVariableIfUnset("KTE_NEW", "file");
    EXPECT_EQ(Environment::Variable("KTE_SET"), "shell");
    EXPECT_EQ(Environment::Variable("KTE_EMPTY"), "");
    EXPECT_EQ(Environment::Variable("KTE_NEW"), "file");
}

TEST(Environment, ArgumentsFollowTheProgramNameUnchanged) {
    std::string program = "korvane", name = "Zoë 東京", invalid = "\xff";
    char* argv[] = {program.data(), name.data(), invalid.data(), nullptr};
    EXPECT_EQ(Environment::Arguments(3, argv), (std::vector<std::string>{"Zoë 東京", "\xff"}));
    EXPECT_TRUE(Environment::Arguments(0, argv + 3).empty());
}
