/*
 * Drives the command-line program as a separate process against a fake service and checks its exit
 * code, both output streams, the requests the service received and the files left behind, for
 * sales invoices, quotes and credits. A test first registers the service's answer and writes its
 * input files, then starts the program through Session::Run, or through Options and RunKorvane
 * when standard input, a terminal or a signal must be set up, and only then compares. The loops
 * over cases create a new Session for each row, so logged requests and files never carry over from
 * one row to the next. The download tests feed the program a PDF built here in memory and wrapped
 * as Base64 JSON.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <random>

#include "ServiceSession.h"

using namespace Korvane::Tests;

namespace {

// A usage error as a redirected standard error shows it: one JSON line without a hint.
std::string UsageLine(const std::string& noun, const std::string& schema) {
    return R"({"error":true,"code":"usage_error","message":"Provide )" + noun +
           R"( JSON via -f. Run \u0027korvane schema )" + schema + R"(\u0027 for the shape."})" + "\n";
}

}  // namespace

// Checks that the input document becomes the request body whatever its format: JSON is sent
// indented with number text kept (1.50 does not become 1.5), YAML is converted to JSON, and an
// empty YAML or TOON file becomes {}. Ids may be negative, as in /v1/SaleCredits/-5.
TEST(DocumentCommands, InputFileIsTheWholeBody) {
    // Each row pairs a command line and its input with the one request it must cause. The body has
    // to be given in every row, even when empty, because the loop dereferences it.
    struct Case {
        std::vector<std::string> args;
        // An empty file name means that no file is written. Empty content with a name still
        // creates an empty file, which is the case the YAML and TOON rows need.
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
    // The answer is the same for all rows, so the expected output is too; what varies is the
    // request.
    for (const auto& c : cases) {
        Session session;
        session.service.OnAny(FakeResponse::Json(R"({"id":9})"));
        if (!c.file.empty()) session.work.Write(c.file, c.content);
        // The row is const, so the output options go onto a copy. Failure messages print the row's
        // own arguments.
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--output", "compact-json"});
        const RunResult r = session.Run(args, c.stdinText);
        const std::string context = testing::PrintToString(c.args) + c.content;
        EXPECT_EQ(r.exitCode, 0) << context << r.err;
        EXPECT_EQ(r.out, "{\"id\":9}\n") << context;
        session.ExpectRequests({c.request}, context);
        // Only the null row has an empty body. Such a POST must also lack a Content-Type header,
        // since there is no content to describe.
        if (c.request.body->empty()) {
            EXPECT_EQ(session.service.Requests().at(0).Header("Content-Type"), std::nullopt) << context;
        }
    }
}

// Covers input that stops a command before it contacts the service. Exit code 2 stands for a
// missing -f or an unreadable file, exit code 1 for a command line that does not parse or a
// document that cannot be used, such as two JSON values, a comment or a trailing comma.
TEST(DocumentCommands, InputFileCommandsRefuseBeforeAnyRequest) {
    struct Case {
        std::vector<std::string> args;
        std::string file, content, stdinText;
        int exitCode;
        // The last character decides how this is compared: with a trailing newline it must equal
        // standard error, without one it is a prefix. An empty string therefore matches everything
        // and gets a further check in the loop.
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
        // Text on standard output is tolerated here, but an opening brace would mean that a JSON
        // result or error was printed to the wrong stream.
        EXPECT_EQ(r.out.find('{'), std::string::npos) << context << r.out;
        // UsageLine ends with a newline, so those rows are compared in full. The exception rows
        // give just the beginning, because the rest of the message is not fixed by the table.
        if (c.err.ends_with("\n")) {
            EXPECT_EQ(r.err, c.err) << context;
        } else {
            // rfind with position 0 can match at the very start only, which makes it a "starts
            // with" test that yields 0 or npos.
            EXPECT_EQ(r.err.rfind(c.err, 0), 0u) << context << r.err;
        }
        // Selects the two rows whose command line does not parse. With no expected text, the
        // absence of input_error is what shows that the input file was not tried first.
        if (c.exitCode == 1 && c.err.empty()) {
            EXPECT_EQ(r.err.find("input_error"), std::string::npos) << context << r.err;
        }
        EXPECT_TRUE(session.service.Requests().empty()) << context;
    }
}

// An endless input is refused once it passes what a response may hold, long before memory runs out.
TEST(DocumentCommands, InputHasABound) {
    // The number is 1024 * 1024 * 1024, one GiB. The memory ceiling checked below is 1536 * 1024
    // KB, or 1.5 GiB: room for a full buffer and some overhead, but not for a buffer that has
    // grown to 2 GiB.
    const std::string tooLarge = "more than 1073741824 bytes";
    // Two ways to the same endless stream of zero bytes: "-" reads it as standard input, the
    // second opens the device by its path. Neither has a size that could be looked up beforehand,
    // so the bound must hold while reading.
    for (const char* file : {"-", "/dev/zero"}) {
        Session session;
        RunOptions options = session.Options({"invoice", "create", "-f", file});
        options.stdinPath = "/dev/zero";
        const RunResult r = RunKorvane(options);
        EXPECT_EQ(r.exitCode, 2) << file << r.err;
        // The fixed beginning is compared exactly; the size text is searched for separately
        // because what stands between them is not pinned down.
        EXPECT_EQ(r.err.rfind(R"({"error":true,"code":"input_error","message":"Cannot read input file: )", 0),
                  0u)
            << file << r.err;
        EXPECT_NE(r.err.find(tooLarge), std::string::npos) << file << r.err;
        // The bound itself and a little more, not the next doubling of a growing buffer.
        EXPECT_LT(r.peakMemoryKb, 1536L * 1024) << file;
        EXPECT_TRUE(session.service.Requests().empty()) << file;
    }
}

// The command lacks both an API key and its -f input. Exactly one of the two problems may be
// reported, and it has to be the configuration, so the key check must stay ahead of the input
// check.
TEST(DocumentCommands, MissingKeyIsReportedBeforeTheMissingInput) {
    TempDir home;
    // The options are built by hand instead of by a Session, with a new temporary home folder and
    // no value for the D-Bus session address, so that no key is supplied to the program from here.
    RunOptions options;
    options.args = {"invoice", "create"};
    options.home = home.Path();
    options.env = {{"DBUS_SESSION_BUS_ADDRESS", std::nullopt}};
    const RunResult r = RunKorvane(options);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("\"code\":\"missing_config\""), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("usage_error"), std::string::npos) << r.err;
}

// The same usage error as in UsageLine, but for a person: plain text with real apostrophes instead
// of a JSON object. At a terminal the test looks for it in out, and uses find because other
// characters may surround it.
TEST(DocumentCommands, UsageErrorAtATerminalIsOneLine) {
    Session session;
    RunOptions options = session.Options({"quote", "create", "--no-color"});
    options.terminal = true;
    const RunResult r = RunKorvane(options);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(
        r.out.find("Error: Provide quote JSON via -f. Run 'korvane schema quote create' for the shape."),
        std::string::npos)
        << r.out;
    EXPECT_EQ(r.out.find("Hint"), std::string::npos) << r.out;
}

// Pins how options turn into query strings. Parameters follow an order of their own, not that of
// the command line: --status before --from still gives from=...&status=.... Values are escaped
// (a&b becomes a%26b, A/1 becomes A%2F1) but not judged, so "yesterday" goes out as a date, and an
// empty --status is sent as "status=" and not dropped. --columns affects only the display and
// leaves the request alone.
TEST(DocumentCommands, ListFindAndGetQueries) {
    Session::ExpectOneRequestEach(
        {
            {{"invoice", "list"}, {"GET", "/v1/SaleInvoices"}},
            {{"invoice", "list", "--status", "Paid", "--from", "2026-01-01"},
             {"GET", "/v1/SaleInvoices?from=2026-01-01&status=Paid"}},
            {{"invoice", "list", "--customer-id", "12", "--page", "2"},
             {"GET", "/v1/SaleInvoices?PageIndex=2&customerId=12"}},
            {{"invoice", "list", "--from", "yesterday", "--to", "a&b", "--customer-id", "-1"},
             {"GET", "/v1/SaleInvoices?from=yesterday&to=a%26b&customerId=-1"}},
            {{"invoice", "list", "--status", "", "--order-by", "date", "--limit", "5", "--query", "x y"},
             {"GET", "/v1/SaleInvoices?query=x%20y&PageSize=5&OrderBy=date&status="}},
            {{"quote", "list", "--page-size", "20"}, {"GET", "/v1/SaleQuotes?PageSize=20"}},
            {{"credit", "list", "--query", "q"}, {"GET", "/v1/SaleCredits?query=q"}},
            {{"invoice", "find", "--internal-id", "x1", "--number", "7"},
             {"GET", "/v1/SaleInvoices/Find?number=7&internalId=x1"}},
            {{"quote", "find"}, {"GET", "/v1/SaleQuotes/Find"}},
            {{"credit", "find", "--number", "A/1"}, {"GET", "/v1/SaleCredits/Find?number=A%2F1"}},
            {{"invoice", "get", "42", "--columns", "id"}, {"GET", "/v1/SaleInvoices/42"}},
            {{"quote", "get", "3"}, {"GET", "/v1/SaleQuotes/3"}},
            {{"credit", "get", "-1"}, {"GET", "/v1/SaleCredits/-1"}},
        },
        FakeResponse::Json("[]"));
}

// Follows the x-page-next header from page to page. A limit ends the walk early; without one it
// ends at the first answer that lacks the header.
TEST(DocumentCommands, AllPagesAndLimitOnTheDocumentLists) {
    Session session;
    // The two pages hold four rows and the limit is 3, so the row with id 4 must be cut from the
    // output. The second answer still announces page 3, yet only two requests are expected,
    // because the limit has been reached by then.
    session.service.OnSequence("GET", "/v1/SaleInvoices",
                               {FakeResponse::Json(R"([{"id":1},{"id":2}])").Header("x-page-next", "2"),
                                FakeResponse::Json(R"([{"id":3},{"id":4}])").Header("x-page-next", "3")});
    const RunResult limited = session.Run(
        {"invoice", "list", "--all-pages", "--limit", "3", "--status", "Paid", "--output", "compact-json"});
    EXPECT_EQ(limited.exitCode, 0) << limited.err;
    EXPECT_EQ(limited.out, "[{\"id\":1},{\"id\":2},{\"id\":3}]\n");
    // PageSize occurs twice in each expected target, first as 100 and at the end as 3. The
    // comparison covers both, so a change to how either one is added shows up here.
    session.ExpectRequests({{"GET", "/v1/SaleInvoices?PageSize=100&status=Paid&PageIndex=1&PageSize=3"},
                            {"GET", "/v1/SaleInvoices?PageSize=100&status=Paid&PageIndex=2&PageSize=3"}},
                           "all pages with a limit");

    // A second Session starts with an empty request log, so the requests of the limited run cannot
    // mix with these.
    Session pages;
    pages.service.OnSequence("GET", "/v1/SaleCredits",
                             {FakeResponse::Json(R"([{"id":1}])").Header("x-page-next", "2"),
                              FakeResponse::Json(R"([{"id":2}])")});
    const RunResult all = pages.Run({"credit", "list", "--all-pages", "--page-size", "20", "--json"});
    EXPECT_EQ(all.exitCode, 0) << all.err;
    // Here --page-size supplies the first PageSize, 20, while the one added at the end is 100, as
    // no limit is given. Two requests are expected: the second answer has no x-page-next.
    pages.ExpectRequests({{"GET", "/v1/SaleCredits?PageSize=20&PageIndex=1&PageSize=100"},
                          {"GET", "/v1/SaleCredits?PageSize=20&PageIndex=2&PageSize=100"}},
                         "all pages");
}

// Pins the default columns of each list through the first line of its CSV output. Invoices and
// quotes share one set, credits differ in a heading, and "find" on credits shows the total and
// status instead.
TEST(DocumentCommands, ListColumnsAndTheCreditHeader) {
    // One record serves all rows, and it has every field that any of the column sets names.
    // "extra" belongs to none of the defaults, so it can appear only when --columns asks for it.
    const std::string list = R"([{"id":1,"number":"F1","date":"2026-01-02T00:00:00","customerName":"ACME",)"
                             R"("taxExcludedAmount":10,"totalAmount":12,"status":"Paid","extra":"x"}])";
    struct Case {
        std::vector<std::string> args;
        std::string header;
    } cases[] = {
        {{"invoice", "list"}, "Id,Number,Date,Customer Name,Tax Excluded Amount"},
        {{"quote", "list"}, "Id,Number,Date,Customer Name,Tax Excluded Amount"},
        {{"credit", "list"}, "Id,Number,Date,Customername,Tax Excluded Amount"},
        {{"credit", "find"}, "Id,Number,Date,Total Amount,Status"},
        {{"invoice", "list", "--columns", "extra"}, "Extra"},
    };
    for (const auto& c : cases) {
        Session session;
        session.service.OnAny(FakeResponse::Json(list));
        std::vector<std::string> args = c.args;
        args.push_back("--csv");
        const RunResult r = session.Run(args);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        // Compares the header line alone: substr stops before the first newline, so the values
        // below it do not matter here.
        EXPECT_EQ(r.out.substr(0, r.out.find('\n')), c.header) << testing::PrintToString(c.args);
        // The credit list spells its heading "Customername", unlike the other lists. Finding ACME
        // proves that the column is still filled from customerName despite the different heading.
        if (c.args[0] == "credit" && c.args[1] == "list") {
            EXPECT_NE(r.out.find("ACME"), std::string::npos) << r.out;
        }
    }
}

// Deletions, the state changes and their confirmations: at a terminal the typed answer decides,
// from a pipe only --yes does.
TEST(DocumentCommands, DeletionsAndStateChanges) {
    // Serves as both the service's answer and the expected output of the state changes, so compact
    // JSON must reproduce it exactly. Deletions print a sentence of their own and ignore it.
    const std::string answer = R"({"id":12,"status":"Final"})";
    // At a terminal only y or Y agrees. "n", an empty line, Ctrl+D (typed as "\x04") and even
    // "yes" must end with exit code 2 and no request. With --quiet a deletion prints nothing,
    // whereas a state change still prints its result.
    struct Case {
        std::vector<std::string> args;
        std::string typed;     // typed at a terminal; empty: standard input is a pipe
        std::string question;  // asked before the request; empty: none
        int exitCode;
        std::string target;  // of the request sent; empty: none
        std::string out;     // standard output after the question
    } cases[] = {
        {{"invoice", "delete", "9", "--yes"}, "", "", 0, "/v1/SaleInvoices/9", "Invoice 9 deleted.\n"},
        {{"quote", "delete", "9"}, "y\n", "Delete quote 9?", 0, "/v1/SaleQuotes/9", "Quote 9 deleted.\n"},
        {{"credit", "delete", "9", "--yes", "--quiet"}, "", "", 0, "/v1/SaleCredits/9", ""},
        {{"invoice", "finalize", "12"},
         "y\n",
         "Finalize invoice 12? This cannot be undone.",
         0,
         "/v1/SaleInvoices/12/Finalize",
         answer + "\n"},
        {{"invoice", "finalize", "12"}, "n\n", "Finalize invoice 12? This cannot be undone.", 2, "", ""},
        {{"invoice", "finalize", "12"}, "\n", "Finalize invoice 12? This cannot be undone.", 2, "", ""},
        {{"invoice", "finalize", "12"}, "\x04", "Finalize invoice 12? This cannot be undone.", 2, "", ""},
        {{"invoice", "finalize", "12", "--yes", "--quiet"},
         "",
         "",
         0,
         "/v1/SaleInvoices/12/Finalize",
         answer + "\n"},
        {{"credit", "finalize", "4", "-y"}, "", "", 0, "/v1/SaleCredits/4/Finalize", answer + "\n"},
        {{"credit", "finalize", "4"},
         "Y\n",
         "Finalize credit 4? This cannot be undone.",
         0,
         "/v1/SaleCredits/4/Finalize",
         answer + "\n"},
        {{"invoice", "mark-paid", "8"},
         "y\n",
         "Mark invoice 8 as paid?",
         0,
         "/v1/SaleInvoices/8/MarkAsPaid",
         answer + "\n"},
        {{"credit", "mark-refunded", "5"}, "yes\n", "Mark credit 5 as refunded?", 2, "", ""},
        {{"credit", "mark-refunded", "5", "--yes"},
         "",
         "",
         0,
         "/v1/SaleCredits/5/MarkAsRefunded",
         answer + "\n"},
        // Sending never asks, at a terminal or from a pipe.
        {{"invoice", "send", "3"}, "", "", 0, "/v1/SaleInvoices/3/Send", answer + "\n"},
        {{"quote", "send", "3"}, "", "", 0, "/v1/SaleQuotes/3/Send", answer + "\n"},
        {{"credit", "send", "-3"}, "", "", 0, "/v1/SaleCredits/-3/Send", answer + "\n"},
    };
    for (const auto& c : cases) {
        Session session;
        session.service.OnAny(FakeResponse::Json(answer));
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--output", "compact-json"});
        RunOptions options = session.Options(args);
        const std::string context = testing::PrintToString(c.args) + c.typed;
        // This call runs the program and compares the exchange, so the service's log has to be
        // read after it.
        ExpectConfirmation(options, {c.typed, c.question, c.exitCode, c.out}, context);
        const auto requests = session.service.Requests();
        // ASSERT, not EXPECT: the checks that follow index the first request, which would be out
        // of range if none had arrived.
        ASSERT_EQ(requests.size(), c.target.empty() ? 0u : 1u) << context;
        if (!c.target.empty()) {
            // The expected method comes from the subcommand, so the table needs no column for it:
            // "delete" sends DELETE, while finalizing, marking and sending all use POST.
            EXPECT_EQ(requests[0].method, c.args[1] == "delete" ? "DELETE" : "POST") << context;
            EXPECT_EQ(requests[0].target, c.target) << context;
            // None of these requests carries content, and therefore none may declare a content
            // type either.
            EXPECT_EQ(requests[0].body, "") << context;
            EXPECT_EQ(requests[0].Header("Content-Type"), std::nullopt) << context;
        }
    }
}

// A "y" arriving through a pipe is not consent. Each command must refuse with exit code 2, name
// the question it would have asked and send nothing, so a script cannot delete or finalize by
// accident.
TEST(DocumentCommands, ConfirmationFromAPipeNeedsYes) {
    // Starts with a comma and ends with the closing brace, since it is joined to the end of the
    // error object after the message.
    const std::string hint = R"(,"hint":"Re-run with --yes to confirm non-interactively."})";
    struct Case {
        std::vector<std::string> args;
        std::string question;
    } cases[] = {
        {{"invoice", "delete", "9"}, "Delete invoice 9?"},
        {{"credit", "delete", "9"}, "Delete credit 9?"},
        {{"invoice", "finalize", "12"}, "Finalize invoice 12? This cannot be undone."},
        {{"credit", "finalize", "12"}, "Finalize credit 12? This cannot be undone."},
        {{"invoice", "mark-paid", "8"}, "Mark invoice 8 as paid?"},
        {{"credit", "mark-refunded", "5"}, "Mark credit 5 as refunded?"},
    };
    for (const auto& c : cases) {
        Session session;
        const RunResult r = session.Run(c.args, "y\n");
        const std::string context = testing::PrintToString(c.args);
        EXPECT_EQ(r.exitCode, 2) << context;
        EXPECT_EQ(r.out, "") << context;
        // The question becomes part of the message, for example "Delete invoice 9? Confirmation
        // required." Comparing the whole of standard error also rules out a separate prompt before
        // the JSON line.
        EXPECT_EQ(r.err, R"({"error":true,"code":"confirmation_required","message":")" + c.question +
                             " Confirmation required.\"" + hint + "\n")
            << context;
        EXPECT_TRUE(session.service.Requests().empty()) << context;
    }
}

// mark-paid accepts -f, but the document never reaches the service. The file must nevertheless be
// readable, or the command stops before its request.
TEST(DocumentCommands, StateChangesIgnoreTheInputFileButReadIt) {
    Session session;
    session.service.OnAny(FakeResponse::Json(R"({"id":8})"));
    session.work.Write("payment.json", R"({"amount":10})");
    const RunResult used = session.Run({"invoice", "mark-paid", "8", "-f", "payment.json", "--yes"});
    EXPECT_EQ(used.exitCode, 0) << used.err;
    // The empty third member demands an empty body, although payment.json holds an amount.
    session.ExpectRequests({{"POST", "/v1/SaleInvoices/8/MarkAsPaid", ""}}, "mark-paid with a file");

    const RunResult missing = session.Run({"invoice", "mark-paid", "8", "-f", "missing.json", "--yes"});
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_NE(missing.err.find("\"code\":\"input_error\""), std::string::npos) << missing.err;
    // Both runs share one Session, so the count of 1 is the first run's request; the second run
    // added none.
    EXPECT_EQ(session.service.Requests().size(), 1u);
}

// Collects command lines the parser itself must reject: a subcommand or option that exists for
// another document type only, a number that is not one, and a missing id. They exit with 1, unlike
// the usage errors, which exit with 2.
TEST(DocumentCommands, CommandsAGroupLacksAreParseErrors) {
    // The inner vectors live in a temporary that the range-based for keeps alive until the loop
    // ends, so the reference to each of them stays valid.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"quote", "update", "3"},
             {"quote", "finalize", "3"},
             {"quote", "mark-paid", "3"},
             {"invoice", "mark-refunded", "3"},
             {"credit", "mark-paid", "3"},
             {"quote", "list", "--status", "Paid"},
             {"invoice", "list", "--customer-id", "abc"},
             {"invoice", "get"},
             {"credit", "download", "x"},
         }) {
        Session session;
        const RunResult r = session.Run(args);
        EXPECT_EQ(r.exitCode, 1) << testing::PrintToString(args) << r.err;
        EXPECT_TRUE(session.service.Requests().empty()) << testing::PrintToString(args);
    }
}

// Maps service statuses to exit codes: 404 gives 3, 409 gives 5, and 400 and 422 give 1. The last
// row is a success with an empty body, which still fails with 1 because there is nothing to print.
TEST(DocumentCommands, ServiceFailuresAndEmptyAnswers) {
    struct Case {
        std::vector<std::string> args;
        FakeResponse response;
        int exitCode;
        std::string err;  // how standard error starts, or a part of it
    } cases[] = {
        {{"invoice", "finalize", "12", "--yes"},
         FakeResponse::Status(409),
         5,
         R"("code":"conflict","statusCode":409)"},
        {{"credit", "finalize", "12", "--yes"},
         FakeResponse::Status(422),
         1,
         R"("code":"validation_error","statusCode":422)"},
        {{"quote", "send", "1"}, FakeResponse::Status(404), 3, R"("code":"not_found","statusCode":404)"},
        {{"invoice", "delete", "9", "--yes"}, FakeResponse::Status(409), 5, R"("code":"conflict")"},
        {{"invoice", "get", "9"}, FakeResponse::Status(404), 3, R"("code":"not_found")"},
        {{"invoice", "update", "9", "-f", "in.json"},
         FakeResponse::Status(400),
         1,
         R"("code":"validation_error")"},
        {{"credit", "create", "-f", "in.json"}, FakeResponse::Status(409), 5, R"("code":"conflict")"},
        // The transition is made, but an empty answer cannot be printed as an object.
        {{"invoice", "send", "1"}, FakeResponse::Status(200), 1, "Unhandled exception: "},
    };
    for (const auto& c : cases) {
        Session session;
        // Written for every row, though only the update and create rows name it; the other
        // commands do not look at it.
        session.work.Write("in.json", "{}");
        session.service.OnAny(c.response);
        const RunResult r = session.Run(c.args);
        const std::string context = testing::PrintToString(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << context << r.err;
        EXPECT_EQ(r.out, "") << context;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << context << r.err;
        // Exactly one request, so a failed command is not repeated. This matters for finalize and
        // send, where a second attempt could act twice.
        EXPECT_EQ(session.service.Requests().size(), 1u) << context;
    }
}

namespace {

// A real one-page PDF whose page is an RGB image of noise: several hundred kilobytes of bytes
// of every value, with a correct cross-reference table.
std::string MakePdf() {
    // The pixels take 400 * 300 * 3 = 360000 bytes. Together with 668 bytes of PDF structure that
    // makes the 360668 the download test expects, so a change to any text or size below changes
    // that number too.
    constexpr int Width = 400, Height = 300;
    // The standard fixes the sequence mt19937 gives for a seed, so the bytes are the same on every
    // platform. Taking the low eight bits directly keeps it so; the results of the library's
    // distributions may differ between implementations.
    std::mt19937 random(42);
    std::string pixels(Width * Height * 3, '\0');
    for (char& byte : pixels) byte = static_cast<char>(random() & 0xFF);
    // Scales the image, which PDF draws as a unit square, to the 612 by 792 page. Its newline is
    // counted in /Length, so "endstream" follows it directly, whereas the image data needs a
    // separate newline outside its length.
    const std::string drawing = "q 612 0 0 792 0 0 cm /Im1 Do Q\n";
    // The position in this list sets the object number: index 0 becomes object 1. References such
    // as "4 0 R" for the image and "5 0 R" for the drawing depend on it, so reordering the list
    // breaks the document.
    const std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /XObject << /Im1 4 0 R >> >> "
        "/Contents 5 0 R >>",
        "<< /Type /XObject /Subtype /Image /Width " + std::to_string(Width) + " /Height " +
            std::to_string(Height) + " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Length " +
            std::to_string(pixels.size()) + " >>\nstream\n" + pixels + "\nendstream",
        "<< /Length " + std::to_string(drawing.size()) + " >>\nstream\n" + drawing + "endstream",
    };
    // The second line is a PDF comment made of bytes above 127, the customary sign that the file
    // is binary. The header is 9 + 6 = 15 bytes long, so object 1 begins at offset 15.
    std::string pdf = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        // The offset must be taken before the object is appended, because the cross-reference
        // table points to the start of "N 0 obj". Object 1 takes up 49 bytes, which puts object 2
        // at 64.
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = pdf.size();
    // The table counts one entry more than there are objects, since entry 0 is the head of the
    // free list. With five objects the section header reads "0 6".
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const std::size_t offset : offsets) {
        // Each entry must be exactly 20 bytes, including the blank before the newline, because
        // readers find entries by position. The offset is padded to ten digits: 15 becomes
        // 0000000015. Longer offsets would make the subtraction wrap, but these stay at six
        // digits.
        const std::string digits = std::to_string(offset);
        pdf += std::string(10 - digits.size(), '0') + digits + " 00000 n \n";
    }
    // /Size counts entry 0 as well, and startxref holds the offset of the word "xref" saved above,
    // from which a reader starts.
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

std::string Base64(const std::string& bytes) {
    // Every three bytes, or a part of three, become four characters, plus one for the NUL that
    // EVP_EncodeBlock writes. "ABCD" needs 4 * ((4 + 2) / 3) + 1 = 9 bytes.
    std::string text(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int length =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()),
                        reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    // The returned length leaves out the NUL, so this cuts the text back to the characters alone:
    // 8 for "ABCD", giving "QUJDRA==".
    text.resize(static_cast<std::size_t>(length));
    return text;
}

// The Base64 text in lines of 76 with CR LF, a blank and a tab here and there, as a JSON string.
std::string WrappedJsonString(const std::string& base64) {
    // The separators are written as JSON escapes, backslash and letter, because raw control
    // characters are not allowed inside a JSON string. The program's parser turns them into real
    // white space, which its Base64 decoder must then skip.
    std::string json = "\"";
    // i grows in steps of 76, so i % 7 is zero for the first line and every seventh after it (0,
    // 532, ...). Those end with a blank and a tab, the others with CR LF. The last piece gets a
    // separator too, which covers white space at the end.
    for (std::size_t i = 0; i < base64.size(); i += 76)
        json += base64.substr(i, 76) + (i % 7 ? "\\r\\n" : " \\t");
    return json + "\"";
}

}  // namespace

// Checks that the decoded bytes reach the right file, whether the answer is a bare string or an
// object with "content". Without -f the name is built from the group and the id, so id -2 gives
// "credit--2.pdf".
TEST(DocumentCommands, DownloadSavesTheDecodedPdf) {
    const std::string pdf = MakePdf();
    // ASSERT because the size is repeated, with a thousands separator, in the message expected
    // below. If the PDF changed, nearly every row would fail for that reason alone.
    ASSERT_EQ(pdf.size(), 360668u);
    const std::string base64 = Base64(pdf);
    const std::string saved = "Saved 360,668 bytes to ";
    struct Case {
        std::vector<std::string> args;
        std::string answer;
        std::string target;
        std::string file;  // where the bytes must be, below the working folder
        std::string out;
        // An empty value already stands for the PDF, so the word "empty" marks the row that
        // expects a file of zero bytes.
        std::string content = "";  // the bytes expected; the PDF when empty
    } cases[] = {
        {{"invoice", "download", "42"},
         R"({"id":42,"content":")" + base64 + "\"}",
         "/v1/SaleInvoices/42/Download",
         "invoice-42.pdf",
         saved + "invoice-42.pdf\n"},
        {{"quote", "download", "7", "-f", "out/q.pdf"},
         WrappedJsonString(base64),
         "/v1/SaleQuotes/7/Download",
         "out/q.pdf",
         saved + "out/q.pdf\n"},
        {{"credit", "download", "5", "--file", "c.pdf", "--quiet"},
         "\"" + base64 + "\"",
         "/v1/SaleCredits/5/Download",
         "c.pdf",
         ""},
        // The command's own -f is the output path, and the output type changes nothing.
        {{"invoice", "download", "1", "-f", "body.json", "--output", "json"},
         "\"" + base64 + "\"",
         "/v1/SaleInvoices/1/Download",
         "body.json",
         saved + "body.json\n"},
        // ... also where it stands before the command's name.
        {{"-f", "body.json", "invoice", "download", "1"},
         "\"" + base64 + "\"",
         "/v1/SaleInvoices/1/Download",
         "body.json",
         saved + "body.json\n"},
        {{"quote", "--file=out/q.pdf", "download", "7"},
         "\"" + base64 + "\"",
         "/v1/SaleQuotes/7/Download",
         "out/q.pdf",
         saved + "out/q.pdf\n"},
        // An existing file is replaced without a question, also from a pipe without --yes.
        {{"credit", "download", "-2"},
         "\"" + base64 + "\"",
         "/v1/SaleCredits/-2/Download",
         "credit--2.pdf",
         saved + "credit--2.pdf\n"},
        {{"quote", "download", "3"},
         R"({"content":""})",
         "/v1/SaleQuotes/3/Download",
         "quote-3.pdf",
         "Saved 0 bytes to quote-3.pdf\n",
         "empty"},
        {{"invoice", "download", "4"},
         "\"QUJDRA==\"",
         "/v1/SaleInvoices/4/Download",
         "invoice-4.pdf",
         "Saved 4 bytes to invoice-4.pdf\n",
         "ABCD"},
    };
    for (const auto& c : cases) {
        Session session;
        session.service.OnAny(FakeResponse::Json(c.answer));
        // The command is expected to find the "out" folder in place. The two files written next
        // already exist when the program starts, so the rows that name them test replacement of
        // old content.
        std::filesystem::create_directory(session.work.Path() + "/out");
        session.work.Write("body.json", "{\"old\":true}");
        session.work.Write("credit--2.pdf", "an old credit note");
        // Standard input offers a "no". If the command asked before replacing a file, this would
        // decline, and the old content would still be there.
        const RunResult r = session.Run(c.args, "n\n");
        const std::string context = testing::PrintToString(c.args);
        EXPECT_EQ(r.exitCode, 0) << context << r.err;
        EXPECT_EQ(r.out, c.out) << context;
        session.ExpectRequests({{"GET", c.target}}, context);
        const std::string expected = c.content.empty() ? pdf : c.content == "empty" ? "" : c.content;
        // Compares inside EXPECT_TRUE so that a mismatch prints the context only, not two strings
        // of several hundred kilobytes.
        EXPECT_TRUE(ReadFile(session.work.Path() + "/" + c.file) == expected) << context;
    }
}

// With standard output as the destination, the bytes must go into the open stream instead of a new
// file put in its place. "QUJDRA==" decodes to ABCD, and the message follows in the same stream
// without a newline between them.
TEST(DocumentCommands, DownloadToANonRegularFileWritesThrough) {
    Session session;
    session.service.OnAny(FakeResponse::Json("\"QUJDRA==\""));
    const RunResult r = session.Run({"credit", "download", "5", "-f", "/dev/stdout"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "ABCDSaved 4 bytes to /dev/stdout\n");
}

// Whatever goes wrong, be it a malformed answer, an error status or an unusable path, an existing
// file must keep its content and no partial file may stay behind.
TEST(DocumentCommands, FailedDownloadsLeaveTheOldFile) {
    // The Base64 rows cover characters outside the alphabet, padding in the middle, and five
    // characters, which is no whole group of four. The "Content" row shows that the member name is
    // case-sensitive. The last three rows have a good answer but a path in a missing folder, an
    // empty path and a folder.
    struct Case {
        FakeResponse answer;
        std::string path;  // the -f value
        int exitCode;
        std::string err;  // a part of standard error
    } cases[] = {
        {FakeResponse::Json("\"@@@@\""), "keep.pdf", 1, "not valid Base64"},
        {FakeResponse::Json("\"QUJD=A==\""), "keep.pdf", 1, "not valid Base64"},
        {FakeResponse::Json("\"QUJDR\""), "keep.pdf", 1, "not valid Base64"},
        {FakeResponse::Json(R"({"content":null})"), "keep.pdf", 1, "not a string"},
        {FakeResponse::Json(R"({"content":5})"), "keep.pdf", 1, "not a string"},
        {FakeResponse::Json(R"({"Content":"QUJD"})"), "keep.pdf", 1, "neither a string nor an object"},
        {FakeResponse::Json("[\"QUJD\"]"), "keep.pdf", 1, "neither a string nor an object"},
        {FakeResponse::Json("12"), "keep.pdf", 1, "neither a string nor an object"},
        // A body that is not JSON at all fails too: it is not taken for Base64.
        {FakeResponse::Json("QUJD"), "keep.pdf", 1, "The download answer is not JSON"},
        {FakeResponse::Json("", 200), "keep.pdf", 1, "The download answer is not JSON"},
        {FakeResponse::Json(R"({"message":"gone"})", 404), "keep.pdf", 3, R"("code":"not_found")"},
        {FakeResponse::Json("\"QUJD\""), "missing/x.pdf", 1, "Unhandled exception: "},
        {FakeResponse::Json("\"QUJD\""), "", 1, "Unhandled exception: "},
        {FakeResponse::Json("\"QUJD\""), "folder", 1, "Unhandled exception: "},
    };
    for (const auto& c : cases) {
        Session session;
        session.service.OnAny(c.answer);
        // Present in every row, also in those that write elsewhere, so the checks after the run
        // can be the same for all.
        session.work.Write("keep.pdf", "the good old file");
        std::filesystem::create_directory(session.work.Path() + "/folder");
        const RunResult r = session.Run({"invoice", "download", "42", "-f", c.path, "--yes"});
        const std::string context = c.answer.body + " " + c.path;
        EXPECT_EQ(r.exitCode, c.exitCode) << context << r.err;
        EXPECT_EQ(r.out, "") << context;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << context << r.err;
        EXPECT_EQ(ReadFile(session.work.Path() + "/keep.pdf"), "the good old file") << context;
        // The complete listing is compared, so a leftover temporary file fails the test even when
        // keep.pdf is intact.
        EXPECT_EQ(session.work.Names(), (std::vector<std::string>{"folder", "keep.pdf"})) << context;
    }
}

// Interrupts the program while it waits for the answer. No -f is given, so the file at risk is the
// one with the default name, invoice-42.pdf.
TEST(DocumentCommands, InterruptedDownloadLeavesTheOldFile) {
    Session session;
    FakeResponse slow = FakeResponse::Json("\"QUJD\"");
    // Far longer than the two seconds before the signal, so the answer is still pending when the
    // interrupt arrives.
    slow.delay = std::chrono::seconds(20);
    session.service.OnAny(slow);
    session.work.Write("invoice-42.pdf", "the good old file");
    RunOptions options = session.Options({"invoice", "download", "42"});
    options.signal = SIGINT;
    // Late enough for the program to run already under Wine too, whose first start in a fresh
    // prefix takes about half a second.
    options.signalAfterMs = 2000;
    const RunResult r = RunKorvane(options);
    // 130 is 128 plus 2, the number of SIGINT: the shell convention for a process ended by Ctrl+C.
    EXPECT_EQ(r.exitCode, 130) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(ReadFile(session.work.Path() + "/invoice-42.pdf"), "the good old file");
    // Apart from the old file the folder must be empty, so an interrupted run leaves no partial
    // download either.
    EXPECT_EQ(session.work.Names(), std::vector<std::string>{"invoice-42.pdf"});
}

// A pipe as the destination opens only once something reads it: Ctrl+C meanwhile is an interrupt.
TEST(DocumentCommands, InterruptWhileWaitingForAPipeReader) {
    Session session;
    session.service.OnAny(FakeResponse::Json("\"QUJD\""));
    const std::string pipe = session.work.Path() + "/pipe";
    // Opening a FIFO for writing blocks until some process opens it for reading. Nothing here
    // does, so the program stays in that wait until the signal comes. Without the FIFO the path
    // would become a regular file and the test would prove nothing, hence ASSERT.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    RunOptions options = session.Options({"invoice", "download", "42", "-f", pipe});
    options.signal = SIGINT;
    // The answer has no delay here, so half a second is meant to take the program past the request
    // and into the wait on the pipe.
    options.signalAfterMs = 500;
    const RunResult r = RunKorvane(options);
    EXPECT_EQ(r.exitCode, 130) << r.err;
    EXPECT_EQ(r.out, "");
    // An interrupted open must not surface as a write failure: exit code 130 and silence on both
    // streams are the whole result.
    EXPECT_EQ(r.err, "");
}
