#include <gtest/gtest.h>

#include "ServiceSession.h"

using namespace Korvane::Tests;

namespace {

// A usage error as a redirected standard error shows it: one JSON line without a hint.
std::string UsageLine(const std::string& noun, const std::string& schema) {
    return R"({"error":true,"code":"usage_error","message":"Provide )" + noun +
           R"( JSON via -f. Run \u0027korvane schema )" + schema + R"(\u0027 for the shape."})" + "\n";
}

}  // namespace

TEST(DocumentCommands, InputFileIsTheWholeBody) {
    struct Case {
        std::vector<std::string> args;
        std::string file, content, stdinText;
        Expected request;
    } cases[] = {
        {{"invoice", "create", "-f", "in.json"},
         "in.json",
         R"({"customerId":3,"lines":[{"qty":1.50}],"qty":null})",
         "",
         {"POST", "/v1/SaleInvoices",
          "{\n  \"customerId\": 3,\n  \"lines\": [\n    {\n      \"qty\": 1.50\n    }\n  ],\n  \"qty\": "
          "null\n}"}},
        {{"invoice", "update", "7", "-f", "in.json"},
         "in.json",
         "{}",
         "",
         {"PUT", "/v1/SaleInvoices/7", "{}"}},
        {{"credit", "update", "-5", "-f", "in.json"},
         "in.json",
         "\"text\"",
         "",
         {"PUT", "/v1/SaleCredits/-5", "\"text\""}},
        {{"quote", "create", "-f", "in.yaml"},
         "in.yaml",
         "- 1\n- b\n",
         "",
         {"POST", "/v1/SaleQuotes", "[\n  1,\n  \"b\"\n]"}},
        {{"quote", "create", "-f", "in.yaml"}, "in.yaml", "", "", {"POST", "/v1/SaleQuotes", "{}"}},
        {{"credit", "create", "-f", "in.toon"}, "in.toon", "", "", {"POST", "/v1/SaleCredits", "{}"}},
        {{"credit", "create", "-f", "-"}, "", "", " [true] ", {"POST", "/v1/SaleCredits", "[\n  true\n]"}},
        // null: a POST without content, which the service judges.
        {{"invoice", "create", "-f", "in.json"}, "in.json", " null\n", "", {"POST", "/v1/SaleInvoices", ""}},
        // The answer is a result, not an informational line: --quiet keeps it.
        {{"invoice", "create", "-f", "in.json", "--quiet"},
         "in.json",
         "1",
         "",
         {"POST", "/v1/SaleInvoices", "1"}},
    };
    for (const auto& c : cases) {
        Session session;
        session.service.OnAny(FakeResponse::Json(R"({"id":9})"));
        if (!c.file.empty()) session.work.Write(c.file, c.content);
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--output", "compact-json"});
        const RunResult r = session.Run(args, c.stdinText);
        const std::string context = testing::PrintToString(c.args) + c.content;
        EXPECT_EQ(r.exitCode, 0) << context << r.err;
        EXPECT_EQ(r.out, "{\"id\":9}\n") << context;
        session.ExpectRequests({c.request}, context);
        if (c.request.body->empty()) {
            EXPECT_EQ(session.service.Requests().at(0).Header("Content-Type"), std::nullopt) << context;
        }
    }
}

TEST(DocumentCommands, InputFileCommandsRefuseBeforeAnyRequest) {
    struct Case {
        std::vector<std::string> args;
        std::string file, content, stdinText;
        int exitCode;
        std::string err;  // the whole of standard error, or how it starts
    } cases[] = {
        {{"invoice", "create"}, "", "", "", 2, UsageLine("invoice", "invoice create")},
        {{"invoice", "update", "1"}, "", "", "", 2, UsageLine("invoice", "invoice update")},
        {{"quote", "create"}, "", "", "", 2, UsageLine("quote", "quote create")},
        {{"credit", "create"}, "", "", "", 2, UsageLine("credit", "credit create")},
        {{"credit", "update", "1"}, "", "", "", 2, UsageLine("credit", "credit update")},
        {{"invoice", "update", "7", "-f", "in.json"},
         "in.json",
         "null",
         "",
         1,
         "Unhandled exception: std::invalid_argument: The input is null; an update needs a JSON body to "
         "send."},
        {{"invoice", "create", "-f", "in.json"}, "in.json", "", "", 1, "Unhandled exception: "},
        {{"invoice", "create", "-f", "in.json"}, "in.json", "{} {}", "", 1, "Unhandled exception: "},
        {{"invoice", "create", "-f", "in.json"}, "in.json", "{/* no */}", "", 1, "Unhandled exception: "},
        {{"invoice", "create", "-f", "in.json"}, "in.json", "[1,]", "", 1, "Unhandled exception: "},
        // Standard input is taken as JSON, never converted from YAML.
        {{"credit", "create", "-f", "-"}, "", "", "a: 1\n", 1, "Unhandled exception: "},
        {{"invoice", "create", "-f", "missing.json"}, "", "", "", 2, R"({"error":true,"code":"input_error")"},
        // Parse errors come before the file is read: a missing file is not reported.
        {{"invoice", "update", "abc", "-f", "missing.json"}, "", "", "", 1, ""},
        {{"quote", "update", "5", "-f", "in.json"}, "in.json", "{}", "", 1, ""},
    };
    for (const auto& c : cases) {
        Session session;
        if (!c.file.empty()) session.work.Write(c.file, c.content);
        const RunResult r = session.Run(c.args, c.stdinText);
        const std::string context = testing::PrintToString(c.args) + c.content + c.stdinText;
        EXPECT_EQ(r.exitCode, c.exitCode) << context << r.err;
        EXPECT_EQ(r.out.find('{'), std::string::npos) << context << r.out;
        if (c.err.ends_with("\n")) {
            EXPECT_EQ(r.err, c.err) << context;
        } else {
            EXPECT_EQ(r.err.rfind(c.err, 0), 0u) << context << r.err;
        }
        if (c.exitCode == 1 && c.err.empty()) {
            EXPECT_EQ(r.err.find("input_error"), std::string::npos) << context << r.err;
        }
        EXPECT_TRUE(session.service.Requests().empty()) << context;
    }
}

TEST(DocumentCommands, MissingKeyIsReportedBeforeTheMissingInput) {
    TempDir home;
    RunOptions options;
    options.args = {"invoice", "create"};
    options.home = home.Path();
    options.env = {{"DBUS_SESSION_BUS_ADDRESS", std::nullopt}};
    const RunResult r = RunKorvane(options);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("\"code\":\"missing_config\""), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("usage_error"), std::string::npos) << r.err;
}

TEST(DocumentCommands, UsageErrorAtATerminalIsOneLine) {
    Session session;
    RunOptions options;
    options.args = {"quote", "create", "--no-color", "--endpoint", session.service.BaseUrl()};
    options.env = {{"KORVANE_CLI_API_KEY", "k"}};
    options.terminal = true;
    const RunResult r = RunKorvane(options);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(
        r.out.find("Error: Provide quote JSON via -f. Run 'korvane schema quote create' for the shape."),
        std::string::npos)
        << r.out;
    EXPECT_EQ(r.out.find("Hint"), std::string::npos) << r.out;
}
