/*
 * Runs a table of header sets through the client's pagination builder and compares each result
 * with the exact JSON text expected. A single loop handles every case, and a text that was built
 * is also parsed, so a header value that broke out of its string would show up as a parse error.
 */
#include <gtest/gtest.h>

#include "Korvane.Cli/http/KorvaneHttpClient.h"
#include "Korvane.Cli/json/Json.h"

using Korvane::Cli::Http::HttpHeaders;
using Korvane::Cli::Http::KorvaneHttpClient;

// The record count decides whether there is an object at all; the other members are optional.
// hasNext depends on x-page-next being present, not on its value: an empty one still gives true.
TEST(Pagination, ObjectFromPagingHeaders) {
    struct Case {
        const char* name;
        HttpHeaders headers;
        std::optional<std::string> expected;
    } cases[] = {
        {"all headers",
         {{"x-page-index", "2"},
          {"x-page-size", "10"},
          {"x-page-count", "5"},
          {"x-record-count", "43"},
          {"x-page-next", "3"}},
         R"({"pageIndex":2,"pageSize":10,"pageCount":5,"recordCount":43,"hasNext":true})"},
        {"member order is fixed, names without regard to case",
         {{"X-Page-Next", ""}, {"X-RECORD-COUNT", "43"}, {"x-page-size", "10"}, {"X-Page-Index", "1"}},
         R"({"pageIndex":1,"pageSize":10,"recordCount":43,"hasNext":true})"},
        {"only the record count", {{"x-record-count", "0"}}, R"({"recordCount":0})"},
        {"last page: no hasNext",
         {{"x-record-count", "43"}, {"x-page-index", "5"}},
         R"({"pageIndex":5,"recordCount":43})"},
        {"no record count: no object",
         {{"x-page-index", "1"}, {"x-page-size", "10"}, {"x-page-next", "2"}},
         std::nullopt},
        {"first of repeated headers",
         {{"x-record-count", "7"}, {"x-record-count", "8"}},
         R"({"recordCount":7})"},
        {"negative integer", {{"x-record-count", "-1"}}, R"({"recordCount":-1})"},
        // Values that are not JSON integers become strings: the document stays valid.
        {"not a number", {{"x-record-count", "many"}}, R"({"recordCount":"many"})"},
        {"empty value", {{"x-record-count", ""}}, R"({"recordCount":""})"},
        {"leading zeros",
         {{"x-page-index", "007"}, {"x-record-count", "1"}},
         R"({"pageIndex":"007","recordCount":1})"},
        {"fraction", {{"x-record-count", "1.5"}}, R"({"recordCount":"1.5"})"},
        {"injected members",
         {{"x-record-count", R"(1,"admin":true)"}, {"x-page-size", R"(1}, "x": {"y)"}},
         R"({"pageSize":"1}, \u0022x\u0022: {\u0022y","recordCount":"1,\u0022admin\u0022:true"})"},
    };
    for (const auto& c : cases) {
        const auto actual = KorvaneHttpClient::BuildPaginationJson(c.headers);
        // A mismatch does not stop the loop, so the name tells which case failed.
        EXPECT_EQ(actual, c.expected) << c.name;
        // Dereferencing an empty optional is undefined, so cases without an object skip the parse.
        if (actual) {
            EXPECT_NO_THROW(Korvane::Cli::Json::Parse(*actual)) << c.name;
        }
    }
}
