/*
 * Runs commands such as hello, settings, stats, vats and webhook against a fake local service and
 * checks both sides of the exchange. Command-line arguments go in; the requests the service
 * recorded, the program's output and its exit code come out. The tests cover how arguments become
 * paths, queries and bodies, how answers become tables or JSON, and how failures map to exit
 * codes. Failure cases also check that nothing was sent where the command should have stopped
 * first. Where a session serves several runs, its recorded requests add up, so the order of runs
 * and checks matters.
 */
#include <gtest/gtest.h>

#include "ServiceSession.h"

using namespace Korvane::Tests;

// For "webhook delete" the text decides the form of the request. An integer that fits a signed
// 32-bit int is an id and goes into the path in plain decimal form: "+42" becomes 42 and
// "\t-007\n" becomes -7. Anything else goes into the url query as typed. So -2147483648, the
// smallest such int, is still an id, while 2147483648, one above the largest, is taken as a url,
// as are "12abc" and "+-4".
TEST(ServiceCommands, RequestTargets) {
    // Targets are compared as raw text, escapes included. Escaping works on the bytes of UTF-8, so
    // \xC3\xA9 becomes %C3%A9, while ~ _ . and - stay as they are. The order of query parameters
    // is fixed by the command: "--years 3 --by customer" still sends by first.
    Session::ExpectOneRequestEach(
        {
            {{"hello"}, {"GET", "/Hello"}},
            {{"settings", "--columns", "id"}, {"GET", "/v1/Settings"}},
            {{"vats"}, {"GET", "/v1/Vats"}},
            {{"units", "--json"}, {"GET", "/v1/Units"}},
            {{"classifications"}, {"GET", "/v1/Classifications"}},
            {{"classifications", "--type", "Product"}, {"GET", "/v1/Classifications/Product"}},
            // The type stays one path segment, whatever it holds.
            {{"classifications", "--type", "a/../b?c=d#e f"},
             {"GET", "/v1/Classifications/a%2F..%2Fb%3Fc%3Dd%23e%20f"}},
            {{"classifications", "--type", ""}, {"GET", "/v1/Classifications/"}},
            {{"webhook", "list"}, {"GET", "/v1/Webhooks"}},
            {{"stats", "by-month"}, {"GET", "/v1/Statistics/ByMonth"}},
            {{"stats", "by-month", "--year", "2025"}, {"GET", "/v1/Statistics/ByMonth?year=2025"}},
            {{"stats", "by-month", "--year", "-1"}, {"GET", "/v1/Statistics/ByMonth?year=-1"}},
            {{"stats", "turnover"}, {"GET", "/v1/Statistics/SalesTurnover"}},
            {{"stats", "evolution"}, {"GET", "/v1/Statistics/TurnoverEvolution"}},
            {{"stats", "evolution", "--years", "3"}, {"GET", "/v1/Statistics/TurnoverEvolution?years=3"}},
            {{"stats", "evolution", "--years", "3", "--by", "customer"},
             {"GET", "/v1/Statistics/TurnoverEvolution?by=customer&years=3"}},
            {{"stats", "evolution", "--by", ""}, {"GET", "/v1/Statistics/TurnoverEvolution?by="}},
            {{"stats", "evolution", "--by", "a&b"}, {"GET", "/v1/Statistics/TurnoverEvolution?by=a%26b"}},
            {{"webhook", "delete", "42", "--yes"}, {"DELETE", "/v1/Webhooks/42"}},
            {{"webhook", "delete", " 42 ", "--yes"}, {"DELETE", "/v1/Webhooks/42"}},
            {{"webhook", "delete", "+42", "--yes"}, {"DELETE", "/v1/Webhooks/42"}},
            {{"webhook", "delete", "\t-007\n", "--yes"}, {"DELETE", "/v1/Webhooks/-7"}},
            {{"webhook", "delete", "-2147483648", "--yes"}, {"DELETE", "/v1/Webhooks/-2147483648"}},
            {{"webhook", "delete", "2147483648", "--yes"}, {"DELETE", "/v1/Webhooks?url=2147483648"}},
            {{"webhook", "delete", "99999999999", "--yes"}, {"DELETE", "/v1/Webhooks?url=99999999999"}},
            {{"webhook", "delete", "12abc", "--yes"}, {"DELETE", "/v1/Webhooks?url=12abc"}},
            {{"webhook", "delete", "+-4", "--yes"}, {"DELETE", "/v1/Webhooks?url=%2B-4"}},
            {{"webhook", "delete", "4 2", "--yes"}, {"DELETE", "/v1/Webhooks?url=4%202"}},
            {{"webhook", "delete", "", "--yes"}, {"DELETE", "/v1/Webhooks?url="}},
            {{"webhook", "delete", "https://h.example/in?a=1&b=2", "--yes"},
             {"DELETE", "/v1/Webhooks?url=https%3A%2F%2Fh.example%2Fin%3Fa%3D1%26b%3D2"}},
            {{"webhook", "delete", "https://h.example/\xC3\xA9~_.-", "--yes"},
             {"DELETE", "/v1/Webhooks?url=https%3A%2F%2Fh.example%2F%C3%A9~_.-"}},
        },
        FakeResponse::Json("[]"));
}

// An object is printed with its members as received and ignores --columns, while a list becomes a
// table with default or chosen columns. A list may come bare or inside an "items" member, as the
// units case shows; an object without "items" is printed whole. An empty list still prints its
// header line.
TEST(ServiceCommands, ObjectsPrintWholeAndListsTakeTheirColumns) {
    // Two details matter in the output: the rate keeps its spelling 20.0, and "code" is not among
    // the default columns, so "S" must not appear.
    const std::string vats = R"([{"id":1,"rate":20.0,"label":"Standard","code":"S"}])";
    struct Case {
        std::vector<std::string> args;
        std::string path, response, out;
    } cases[] = {
        {{"hello", "--json"},
         "/Hello",
         R"({"id":3,"name":"Acme"})",
         "{\n  \"id\": 3,\n  \"name\": \"Acme\"\n}\n"},
        // --columns does not narrow an object.
        {{"hello", "--columns", "id", "--output", "compact-json"},
         "/Hello",
         R"({"id":3,"name":"Acme"})",
         "{\"id\":3,\"name\":\"Acme\"}\n"},
        {{"stats", "turnover", "--columns", "x", "--output", "compact-json"},
         "/v1/Statistics/SalesTurnover",
         R"({"current":1.50,"previous":2})",
         "{\"current\":1.50,\"previous\":2}\n"},
        {{"vats", "--tsv"}, "/v1/Vats", vats, "Id\tRate\tLabel\n1\t20.0\tStandard\n"},
        {{"vats", "--columns", "rate", "--tsv"}, "/v1/Vats", vats, "Rate\n20.0\n"},
        {{"units", "--csv"},
         "/v1/Units",
         R"({"items":[{"id":2,"label":"Hour","shortLabel":"h"}]})",
         "Id,Label,Short Label\n2,Hour,h\n"},
        {{"units", "--json"}, "/v1/Units", R"({"a":[1]})", "{\n  \"a\": [\n    1\n  ]\n}\n"},
        {{"classifications", "--type", "Product", "--tsv"},
         "/v1/Classifications/Product",
         R"([{"id":4,"label":"Food","type":"Product","x":1}])",
         "Id\tLabel\tType\n4\tFood\tProduct\n"},
        {{"webhook", "list", "--tsv"},
         "/v1/Webhooks",
         R"([{"id":1,"url":"https://h.example","types":["A"],"active":true}])",
         "Id\tUrl\tEvents\tActive\n1\thttps://h.example\t\ttrue\n"},
        {{"webhook", "list", "--columns", "url", "--tsv"},
         "/v1/Webhooks",
         R"([{"id":1,"url":"https://h.example"}])",
         "Url\nhttps://h.example\n"},
        {{"vats", "--tsv"}, "/v1/Vats", "[]", "Id\tRate\tLabel\n"},
    };
    for (const auto& c : cases) {
        // A new session for each case keeps the answer registered for one path from serving
        // another case that reads the same path.
        Session session;
        // Only this method and path get the prepared answer, so the expected output also shows
        // that the command asked for the right one.
        session.service.On("GET", c.path, FakeResponse::Json(c.response));
        const RunResult r = session.Run(c.args);
        const std::string context = testing::PrintToString(c.args);
        EXPECT_EQ(r.exitCode, 0) << context << r.err;
        EXPECT_EQ(r.out, c.out) << context;
    }
}

// First come failures the service reports: 401 and 403 share exit code 4, 404 gives 3 and 400
// gives 1, each with its code in the report on stderr. Then come command lines the parser refuses,
// which also end with 1.
TEST(ServiceCommands, ServiceErrorsAndParseErrors) {
    struct Case {
        std::vector<std::string> args;
        int status;
        int exitCode;
        std::string code;
    } cases[] = {
        {{"hello"}, 401, 4, "unauthorized"},
        {{"settings"}, 403, 4, "unauthorized"},
        {{"webhook", "delete", "https://unknown.example", "--yes"}, 404, 3, "not_found"},
        {{"stats", "evolution", "--by", "planet"}, 400, 1, "validation_error"},
    };
    for (const auto& c : cases) {
        Session session;
        // Answers whatever is asked, so that a case depends on the status alone and not on the
        // target.
        session.service.OnAny(FakeResponse::Json(R"({"message":"no"})", c.status));
        const RunResult r = session.Run(c.args);
        const std::string context = testing::PrintToString(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << context << r.err;
        EXPECT_NE(r.err.find("\"code\":\"" + c.code + "\""), std::string::npos) << context << r.err;
        // The service's error body must not leak into stdout, where a script would take it for
        // data.
        EXPECT_EQ(r.out, "") << context;
    }

    // Options belong to their commands: --limit is unknown to "webhook list" and --year to "stats
    // turnover". Each --type takes exactly one value, so "--type A B" fails and several types need
    // the option repeated. Numbers must be whole, which rules out "last" and "3.5".
    const std::vector<std::vector<std::string>> parseErrors = {
        {"webhook", "list", "--limit", "5"},
        {"webhook", "create", "--name", "n", "--url", "u", "--type"},
        {"webhook", "create", "--name", "n", "--url", "u", "--type", "A", "B"},
        {"webhook", "delete"},
        {"stats", "by-month", "--year", "last"},
        {"stats", "evolution", "--years", "3.5"},
        {"stats", "turnover", "--year", "2025"},
        {"hello", "--type", "x"},
    };
    for (const auto& args : parseErrors) {
        Session session;
        const RunResult r = session.Run(args);
        EXPECT_EQ(r.exitCode, 1) << testing::PrintToString(args) << r.err;
        // The exit code alone would not prove this, since a 400 from the service ends with 1 as
        // well.
        EXPECT_TRUE(session.service.Requests().empty()) << testing::PrintToString(args);
    }
}

// Without a file the body holds the options in a fixed order: name, url, secretKey, types. With a
// file its members come first and keep their places, and an option replaces the member of the same
// name or is added at the end. In the fourth case types is replaced in place, not merged with
// "FromFile", and name follows active. The types keep the order in which they were typed.
TEST(ServiceCommands, WebhookCreateBodies) {
    const std::string file = R"({"url":"https://file.example","types":["FromFile"],"active":true})";
    struct Case {
        std::vector<std::string> args;
        std::string fileContent;  // written to hook.json when not empty
        std::string body;
    } cases[] = {
        {{"webhook", "create", "--name", "n", "--url", "https://h.example", "--type", "InvoiceCreated"},
         "",
         "{\n  \"name\": \"n\",\n  \"url\": \"https://h.example\",\n  \"types\": [\n    \"InvoiceCreated\"\n "
         " ]\n}"},
        // The body follows the option table, not the command line; the secret key comes before the types.
        {{"webhook", "create", "--type", "B", "--secret-key", "s3", "--type", "A", "--url", "u", "--name",
          ""},
         "",
         "{\n  \"name\": \"\",\n  \"url\": \"u\",\n  \"secretKey\": \"s3\",\n  \"types\": [\n    \"B\",\n    "
         "\"A\"\n  ]\n}"},
        {{"webhook", "create", "-f", "hook.json"},
         file,
         "{\n  \"url\": \"https://file.example\",\n  \"types\": [\n    \"FromFile\"\n  ],\n  \"active\": "
         "true\n}"},
        {{"webhook", "create", "-f", "hook.json", "--type", "InvoiceCreated", "--type", "CustomerCreated",
          "--name", "n"},
         file,
         "{\n  \"url\": \"https://file.example\",\n  \"types\": [\n    \"InvoiceCreated\",\n    "
         "\"CustomerCreated\"\n  ],\n  \"active\": true,\n  \"name\": \"n\"\n}"},
        {{"webhook", "create", "-f", "hook.json"}, "null", "{}"},
    };
    for (const auto& c : cases) {
        Session session;
        session.service.OnAny(FakeResponse::Json(R"({"id":9})"));
        // The file has to be there before the run, because the command opens it by the relative
        // name hook.json.
        if (!c.fileContent.empty()) session.work.Write("hook.json", c.fileContent);
        const RunResult r = session.Run(c.args);
        const std::string context = testing::PrintToString(c.args);
        EXPECT_EQ(r.exitCode, 0) << context << r.err;
        // The body is compared as exact text, so indentation and member order count too. A file
        // holding null is treated as an empty object and sent as {}.
        session.ExpectRequests({{"POST", "/v1/Webhooks", c.body}}, context);
    }
}

// Without a file the required options are checked in the order name, url, type, and only the first
// one missing is reported. With a file these checks do not apply: the [1] case has no --type, yet
// it fails on the content, since options cannot be merged into an array.
TEST(ServiceCommands, WebhookCreateChecksInOrderAndSendsNothingOnFailure) {
    struct Case {
        std::vector<std::string> args;
        std::string fileContent;
        int exitCode;
        std::string message;
    } cases[] = {
        {{"webhook", "create"}, "", 2, "--name is required"},
        {{"webhook", "create", "--type", "A"}, "", 2, "--name is required"},
        {{"webhook", "create", "--name", "n", "--type", "A"}, "", 2, "--url is required"},
        {{"webhook", "create", "--name", "n", "--url", "u"},
         "",
         2,
         "--type is required (e.g. --type InvoiceCreated)"},
        {{"webhook", "create", "--name", "n", "--url", "u", "-f", "hook.json"},
         "[1]",
         1,
         "Unhandled exception: "},
        {{"webhook", "create", "-f", "hook.json"}, "{\"a\":", 1, "Unhandled exception: "},
    };
    for (const auto& c : cases) {
        Session session;
        if (!c.fileContent.empty()) session.work.Write("hook.json", c.fileContent);
        const RunResult r = session.Run(c.args);
        const std::string context = testing::PrintToString(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << context << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << context << r.err;
        EXPECT_TRUE(session.service.Requests().empty()) << context;
        // Exit code 2 marks a missing option and comes with the usage_error code and no hint. The
        // cases that end with 1 fail while the file's content is being handled and are told apart
        // by their message above.
        if (c.exitCode == 2) {
            EXPECT_NE(r.err.find("\"code\":\"usage_error\""), std::string::npos) << context << r.err;
            EXPECT_EQ(r.err.find("\"hint\""), std::string::npos) << context << r.err;
        }
    }

    // Without a key, the key is reported before any option.
    RunOptions options;
    options.args = {"webhook", "create"};
    options.env = {{"KORVANE_CLI_API_KEY", ""}};
    const RunResult noKey = RunKorvane(options);
    EXPECT_EQ(noKey.exitCode, 2);
    // A missing key also ends with exit code 2, so only the code in the report tells it from a
    // missing option.
    EXPECT_NE(noKey.err.find("missing_config"), std::string::npos) << noKey.err;
    EXPECT_EQ(noKey.err.find("--name is required"), std::string::npos) << noKey.err;
}

// The text is kept in two forms: as typed for the messages, and as the parsed id 42 for the
// request. The three runs share one session, so the check at the end sees the requests of all of
// them.
TEST(ServiceCommands, WebhookDeleteConfirmsWithTheTextAsTyped) {
    Session session;
    session.service.OnAny(FakeResponse::Status(204));

    // The second argument is the answer to the confirmation. A refusal counts as a failure with
    // exit code 2 and leaves stdout empty.
    const RunResult refused = session.Run({"webhook", "delete", " +42 "}, "n\n");
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_EQ(refused.out, "");
    // Has to be checked before the next run, whose request would be recorded in the same session.
    EXPECT_TRUE(session.service.Requests().empty());

    const RunResult deleted = session.Run({"webhook", "delete", " +42 ", "--yes"});
    EXPECT_EQ(deleted.exitCode, 0) << deleted.err;
    // The spaces and the plus sign are still there, although the request below goes to
    // /v1/Webhooks/42.
    EXPECT_EQ(deleted.out, "Webhook ' +42 ' deleted.\n");

    // -y and -q are the short forms of --yes and --quiet; quiet drops the success message but the
    // delete is still sent.
    const RunResult quiet = session.Run({"webhook", "delete", "https://h.example", "-y", "-q"});
    EXPECT_EQ(quiet.exitCode, 0) << quiet.err;
    EXPECT_EQ(quiet.out, "");
    session.ExpectRequests(
        {{"DELETE", "/v1/Webhooks/42"}, {"DELETE", "/v1/Webhooks?url=https%3A%2F%2Fh.example"}}, "deletes");
}

TEST(ServiceCommands, HelloOverHttpsTrustsOnlyTheGivenAuthority) {
    Session session(FakeService::Scheme::Https);
    session.service.On("GET", "/Hello", FakeResponse::Json(R"({"company":"Acme"})"));
    // The two runs below share these options and differ only in SSL_CERT_FILE, so the different
    // results come from the authority alone.
    RunOptions options = session.Options({"hello", "--output", "compact-json"});

    // The public authorities, none of which signed the service's certificate, named as a file:
    // Wine's Schannel, under which the Windows build is tested, accepts any certificate where
    // no file is named and Windows would check its own store.
    options.env["SSL_CERT_FILE"] = "/etc/ssl/certs/ca-certificates.crt";
    const RunResult refused = RunKorvane(options);
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.err.find("\"code\":\"network_error\""), std::string::npos) << refused.err;
    // The certificate is checked during the TLS handshake, before any HTTP is sent, so the service
    // must not have seen a request, and with it no API key.
    EXPECT_TRUE(session.service.Requests().empty());

    // Now names the authority behind the service's own certificate, and the same command succeeds.
    options.env["SSL_CERT_FILE"] = session.service.CaFile();
    const RunResult trusted = RunKorvane(options);
    EXPECT_EQ(trusted.exitCode, 0) << trusted.err;
    EXPECT_EQ(trusted.out, "{\"company\":\"Acme\"}\n");
    session.ExpectRequests({{"GET", "/Hello"}}, "https");
}

TEST(ServiceCommands, WebhookTextFromTheCommandLineNeverReachesATerminalRaw) {
    // Lives outside the loop, so its list of requests covers both answers.
    FakeService service;
    service.OnAny(FakeResponse::Status(204));
    for (const std::string answer : {"n\n", "y\n"}) {
        RunOptions options;
        options.args = {"webhook", "delete", "\x1B]0;owned\x07", "--endpoint", service.BaseUrl()};
        options.env = {{"KORVANE_CLI_API_KEY", Session::Key}};
        options.terminal = true;
        options.stdinText = answer;
        const RunResult r = RunKorvane(options);
        // Declining ends with 2 and accepting with 0, so both ways out of the prompt are covered.
        EXPECT_EQ(r.exitCode, answer == "y\n" ? 0 : 2) << r.out;
        EXPECT_NE(r.out.find("Delete webhook '\\e]0;owned\\u0007'? [y/N]"), std::string::npos) << r.out;
        // Searches everything printed, so in the accepting run it also covers what follows the
        // prompt.
        EXPECT_EQ(r.out.find('\x1B'), std::string::npos) << r.out;
    }
    // Exactly one of the two runs may send a request, the one answered with y. The check is fatal
    // because the next line reads the first element.
    ASSERT_EQ(service.Requests().size(), 1u);
    // The encoding goes back to the bytes as typed: ESC is %1B, ] is %5D, ; is %3B and BEL is %07.
    // The spelled-out form from the prompt must not end up here.
    EXPECT_EQ(service.Requests()[0].target, "/v1/Webhooks?url=%1B%5D0%3Bowned%07");
}

TEST(ServiceCommands, TheSecretKeyIsSentInTheBodyAndNeverLogged) {
    Session session;
    session.service.OnAny(FakeResponse::Json(R"({"id":9})"));
    const RunResult r = session.Run({"webhook", "create", "--name", "n", "--url", "u", "--type", "A",
                                     "--secret-key", "hmac-s3cret", "--verbose"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // Shows that the verbose log was really written; otherwise the next check would pass simply
    // because stderr was empty.
    EXPECT_NE(r.err.find("> POST /v1/Webhooks"), std::string::npos) << r.err;
    // Looks for the bare value, so it would be found in a logged body or in an echoed command line
    // alike.
    EXPECT_EQ(r.err.find("hmac-s3cret"), std::string::npos) << r.err;
    ASSERT_EQ(session.service.Requests().size(), 1u);
    // Confirms that the key was sent unchanged, so that keeping it out of the log has not altered
    // the body itself.
    EXPECT_NE(session.service.Requests()[0].body.find("\"secretKey\": \"hmac-s3cret\""), std::string::npos);
}
