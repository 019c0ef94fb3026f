/*
 * Pins the query string that BuildQuery makes from a list of pairs with optional values: what is
 * dropped, what is percent-encoded, and that order and repeated keys survive.
 */
#include <gtest/gtest.h>

#include "Korvane.Cli/http/KorvaneHttpClient.h"

using Korvane::Cli::Http::KorvaneHttpClient;
using Korvane::Cli::Http::QueryPairs;

// An absent value takes its separator with it, and when no pair remains the question mark goes
// too. Encoding works on bytes, not characters: the accented letter in the UTF-8 case is C3 A9 and
// so becomes %C3%A9.
TEST(BuildQuery, EncodesPairsInOrderAndDropsThoseWithoutValue) {
    struct Case {
        const char* name;
        QueryPairs pairs;
        std::string expected;
    } cases[] = {
        {"no pairs", {}, ""},
        {"only absent values", {{"query", std::nullopt}, {"PageIndex", std::nullopt}}, ""},
        {"reserved characters", {{"query", "a b&c"}, {"PageIndex", std::nullopt}}, "?query=a%20b%26c"},
        {"empty value stays", {{"query", ""}, {"PageSize", "5"}}, "?query=&PageSize=5"},
        {"order kept", {{"b", "2"}, {"a", "1"}, {"b", "3"}}, "?b=2&a=1&b=3"},
        {"unreserved kept", {{"k", "AZaz09-._~"}}, "?k=AZaz09-._~"},
        {"upper-case hex, never a plus",
         {{"k", "/?#[]@!$'()*+,;=%"}},
         "?k=%2F%3F%23%5B%5D%40%21%24%27%28%29%2A%2B%2C%3B%3D%25"},
        {"UTF-8 bytes", {{"name", "Caf\xC3\xA9 \xE2\x82\xAC"}}, "?name=Caf%C3%A9%20%E2%82%AC"},
        {"keys encoded too", {{"a key", "v"}}, "?a%20key=v"},
        {"control characters", {{"k", "\n\t"}}, "?k=%0A%09"},
    };
    for (const auto& c : cases) EXPECT_EQ(KorvaneHttpClient::BuildQuery(c.pairs), c.expected) << c.name;
}
