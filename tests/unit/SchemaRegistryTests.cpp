#include <gtest/gtest.h>

#include <set>

#include "Korvane.Cli/Setup.h"
#include "Korvane.Cli/introspection/CommandTree.h"
#include "Korvane.Cli/introspection/SchemaRegistry.h"
#include "Korvane.Cli/platform/Unicode.h"

using namespace Korvane::Cli;

// The registry is hand-written data: each example must be a body the service would take by
// the entry's own rules.
TEST(SchemaRegistry, EveryExampleIsAnObjectHoldingItsRequiredFields) {
    for (const auto& [key, entry] : SchemaRegistry::Entries()) {
        SCOPED_TRACE(key);
        const Json::Value example = Json::Parse(entry.Example);
        ASSERT_TRUE(example.IsObject());
        for (const std::string& field : entry.Required) EXPECT_NE(example.Find(field), nullptr) << field;
        // An update addresses one record; a create or mark names none in its path.
        EXPECT_EQ(entry.Method, key.ends_with(" update") ? "PUT" : "POST");
        EXPECT_EQ(entry.Path.ends_with("/{id}"), key.ends_with(" update"));
        EXPECT_TRUE(!entry.Notes || !entry.Notes->empty());
    }
}

TEST(SchemaRegistry, KeysAreFoundWithoutRegardToCase) {
    for (const auto& [key, entry] : SchemaRegistry::Entries()) {
        EXPECT_EQ(SchemaRegistry::Find(key), &entry);
        EXPECT_EQ(SchemaRegistry::Find(Platform::Unicode::ToUpperInvariant(key)), &entry) << key;
    }
    for (const char* missing : {"", "invoice", "invoice  create", " invoice create", "invoice create "})
        EXPECT_EQ(SchemaRegistry::Find(missing), nullptr) << '"' << missing << '"';
}

// An entry for a command the program does not have would send scripts to a dead end.
TEST(SchemaRegistry, EveryKeyNamesACommandOfTheTree) {
    std::set<std::string> paths;
    CommandTree::Walk(Setup::Root(), "",
                      [&paths](const std::string& path, const CommandLine::Command&) { paths.insert(path); });
    for (const auto& [key, entry] : SchemaRegistry::Entries()) EXPECT_TRUE(paths.contains(key)) << key;
}
