/*
 * Runs the customer, supplier, contact and colleague commands against a fake HTTP service and
 * checks the requests that arrive, the printed output and the exit code. A typical test registers
 * its replies, runs one command and then compares the recorded requests, so replies must be in
 * place before the run and requests read after it. Table tests mostly open a new session per row,
 * which keeps recorded requests from leaking into the next row. Tests about settings, missing keys
 * or an unreachable service set up the run options themselves.
 */
#include <gtest/gtest.h>

#include "Korvane.Cli/json/Json.h"
#include "ServiceSession.h"

using namespace Korvane::Tests;
namespace Json = Korvane::Cli::Json;

namespace {

// Written without spaces because one test compares it byte for byte with compact output. The
// update test also depends on its member order.
const std::string Customer =
    R"({"id":5,"number":"C5","companyName":"ACME","email":"a@acme.example","type":"Business"})";

}  // namespace

TEST(PeopleCommands, ListAndFindQueries) {
    // A limit alone is sent as the page size, so --limit 5 gives PageSize=5, but next to
    // --page-size 50 it leaves no trace in the query. Empty values are still sent, as in ?query=,
    // and page 0 or size -1 go through unchanged. The id -3 is taken as an argument, not as an
    // option.
    struct Case {
        std::vector<std::string> args;
        // Targets are compared in their encoded form: a space becomes %20, and é&=+ becomes
        // %C3%A9%26%3D%2B. Parameters keep a fixed order, so email comes before internalId even
        // when the command line gives them the other way round.
        std::vector<std::string> targets;
    } cases[] = {
        {{"customer", "list"}, {"/v1/Customers"}},
        {{"customer", "list", "--limit", "5"}, {"/v1/Customers?PageSize=5"}},
        {{"customer", "list", "--page", "2", "--page-size", "50", "--limit", "5"},
         {"/v1/Customers?PageIndex=2&PageSize=50"}},
        {{"customer", "list", "--query", "a b", "--order-by", "name"},
         {"/v1/Customers?query=a%20b&OrderBy=name"}},
        {{"customer", "list", "--query", ""}, {"/v1/Customers?query="}},
        {{"customer", "list", "--page", "0", "--page-size", "-1"}, {"/v1/Customers?PageIndex=0&PageSize=-1"}},
        {{"supplier", "list", "--json"}, {"/v1/Suppliers"}},
        {{"contact", "list", "--query", "\xC3\xA9&=+"}, {"/v1/Contacts?query=%C3%A9%26%3D%2B"}},
        {{"colleague", "list"}, {"/v1/Colleagues"}},
        {{"customer", "find"}, {"/v1/Customers/Find"}},
        {{"customer", "find", "--email", ""}, {"/v1/Customers/Find?email="}},
        {{"customer", "find", "--internal-id", "x1", "--email", "a@b"},
         {"/v1/Customers/Find?email=a%40b&internalId=x1"}},
        {{"colleague", "find", "--number", "7", "--email", "x"}, {"/v1/Colleagues/Find?email=x&number=7"}},
        {{"supplier", "find", "--internal-id", "9"}, {"/v1/Suppliers/Find?internalId=9"}},
        {{"contact", "find", "--internal-id", "9", "--email", "x"},
         {"/v1/Contacts/Find?email=x&internalId=9"}},
        {{"contact", "get", "12"}, {"/v1/Contacts/12"}},
        {{"customer", "get", "-3"}, {"/v1/Customers/-3"}},
    };
    for (const auto& c : cases) {
        Session session;
        // An empty array is enough for lists, finds and gets alike, since this test looks at the
        // exit code and the requests but not at the output.
        session.service.OnAny(FakeResponse::Json("[]"));
        const RunResult r = session.Run(c.args);
        // The arguments are added to failure messages, as the assertion line is the same for every
        // row.
        const std::string context = testing::PrintToString(c.args);
        EXPECT_EQ(r.exitCode, 0) << context << r.err;
        std::vector<Expected> expected;
        for (const auto& target : c.targets) expected.push_back({"GET", target});
        session.ExpectRequests(expected, context);
    }
}

TEST(PeopleCommands, AllPagesFetchesUntilTheLastPage) {
    Session session;
    // The x-page-next header drives the loop: the first two replies name pages 2 and 3, and the
    // third has no header, which ends the run.
    session.service.OnSequence("GET", "/v1/Customers",
                               {FakeResponse::Json(R"([{"id":1}])").Header("x-page-next", "2"),
                                FakeResponse::Json(R"([{"id":2}])").Header("x-page-next", "3"),
                                FakeResponse::Json(R"([{"id":3}])")});
    const RunResult r = session.Run({"customer", "list", "--all-pages", "--output", "compact-json"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The pages are joined into one bare array, without the pagination and items members that a
    // single page with paging headers is printed with.
    EXPECT_EQ(r.out, "[{\"id\":1},{\"id\":2},{\"id\":3}]\n");
    // The complete query string is compared, so a change in the order or number of its parameters
    // fails here even if the service would treat it the same.
    session.ExpectRequests({{"GET", "/v1/Customers?PageSize=100&PageIndex=1&PageSize=100"},
                            {"GET", "/v1/Customers?PageSize=100&PageIndex=2&PageSize=100"},
                            {"GET", "/v1/Customers?PageSize=100&PageIndex=3&PageSize=100"}},
                           "all pages");
}

TEST(PeopleCommands, AllPagesWithPageStartsThereAndAdvances) {
    Session session;
    // The first reply answers page 3 and points to page 4. The second carries no next page, so
    // exactly two requests are expected and pages 1 and 2 are never asked for.
    session.service.OnSequence("GET", "/v1/Customers",
                               {FakeResponse::Json(R"([{"id":1}])").Header("x-page-next", "4"),
                                FakeResponse::Json(R"([{"id":2}])")});
    const RunResult r =
        session.Run({"customer", "list", "--all-pages", "--page", "3", "--page-size", "20", "--json"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The given size of 20 appears in the first PageSize, while the one after PageIndex stays at
    // 100.
    session.ExpectRequests({{"GET", "/v1/Customers?PageSize=20&PageIndex=3&PageSize=100"},
                            {"GET", "/v1/Customers?PageSize=20&PageIndex=4&PageSize=100"}},
                           "all pages from page 3");
}

TEST(PeopleCommands, ListPrintsThePagedResultWholeOrItsItems) {
    Session session;
    // The four paging headers supply the pagination data, as the body itself is a plain array. The
    // price 1.50 and the semicolon in the name are there for the checks on number text and CSV
    // quoting.
    session.service.On("GET", "/v1/Customers",
                       FakeResponse::Json(R"([{"id":1,"number":"C1","companyName":"A;B","price":1.50}])")
                           .Header("x-record-count", "1")
                           .Header("x-page-index", "1")
                           .Header("x-page-size", "100")
                           .Header("x-page-count", "1"));
    const RunResult json = session.Run({"customer", "list", "--output", "compact-json"});
    EXPECT_EQ(json.exitCode, 0);
    EXPECT_NE(json.out.find("\"pagination\":"), std::string::npos) << json.out;
    // The price must still read 1.50. Passing it through a floating-point value would typically
    // print 1.5.
    EXPECT_NE(
        json.out.find("\"items\":[{\"id\":1,\"number\":\"C1\",\"companyName\":\"A;B\",\"price\":1.50}]"),
        std::string::npos)
        << json.out;

    // The same reply is used again for a second format. Column names are separated by a vertical
    // bar, so the argument needs no comma or semicolon.
    const RunResult csv =
        session.Run({"customer", "list", "--output", "csv-eu", "--columns", "id|companyName"});
    EXPECT_EQ(csv.exitCode, 0);
    EXPECT_EQ(csv.out.find("pagination"), std::string::npos);
    // The value is quoted so that its own semicolon cannot be read as the end of a field.
    EXPECT_NE(csv.out.find("\"A;B\""), std::string::npos) << csv.out;
}

TEST(PeopleCommands, GetPrintsTheWholeRecordAndIgnoresColumns) {
    Session session;
    session.service.On("GET", "/v1/Customers/5", FakeResponse::Json(Customer));
    // Both extra options could have cut the output: --columns id does not reduce the record to one
    // member, and --quiet does not suppress it.
    const RunResult r =
        session.Run({"customer", "get", "5", "--columns", "id", "--output", "compact-json", "--quiet"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, Customer + "\n");
}

TEST(PeopleCommands, CreateAndUpdateBodies) {
    // Options override members of the input file in place, and members the file lacks are added at
    // the end: --type Other replaces "Business" where it stands, while --service Sales follows
    // age. Names are matched by case, so --email changes "email" and leaves "Email" alone. A file
    // holding null counts as an empty object, and --is-partner without a value means true.
    struct Case {
        std::vector<std::string> args;
        // The extension selects the reader regardless of case, so in.YML is read as YAML and
        // in.TOON as TOON, while in.txt is read as JSON. A quoted YAML value such as "01234" stays
        // a string and keeps its leading zero, but a bare 30 becomes a number.
        std::optional<std::string> inputFile;  // name, content
        std::string inputContent;
        // An update without a file first fetches the record and sends it back whole with the
        // changes, hence GET then PUT. With a file there is no fetch, and the file's id of 1 is
        // sent as it is although the path says 7.
        std::vector<Expected> requests;
    } cases[] = {
        {{"customer", "create", "--email", ""},
         std::nullopt,
         "",
         {{"POST", "/v1/Customers", "{\n  \"email\": \"\"\n}"}}},
        {{"customer", "create", "--active", "false", "--company-name", "\xC3\xA9<x>"},
         std::nullopt,
         "",
         {{"POST", "/v1/Customers",
           "{\n  \"active\": false,\n  \"companyName\": \"\\u00E9\\u003Cx\\u003E\"\n}"}}},
        {{"colleague", "create", "--is-partner", "--name", "x"},
         std::nullopt,
         "",
         {{"POST", "/v1/Colleagues", "{\n  \"name\": \"x\",\n  \"isPartner\": true\n}"}}},
        {{"customer", "create", "--type", "Other", "--email", "b", "-f", "in.json"},
         "in.json",
         R"({"email":"a","Email":"A","type":"Business","nested":{"n":1.50}})",
         {{"POST", "/v1/Customers",
           "{\n  \"email\": \"b\",\n  \"Email\": \"A\",\n  \"type\": \"Other\",\n  \"nested\": {\n    \"n\": "
           "1.50\n  }\n}"}}},
        {{"supplier", "create", "-f", "null.json"}, "null.json", "null", {{"POST", "/v1/Suppliers", "{}"}}},
        {{"contact", "create", "-f", "in.yaml", "--service", "Sales"},
         "in.yaml",
         "firstName: Ann\nzip: \"01234\"\nage: 30\n",
         {{"POST", "/v1/Contacts",
           "{\n  \"firstName\": \"Ann\",\n  \"zip\": \"01234\",\n  \"age\": 30,\n  \"service\": "
           "\"Sales\"\n}"}}},
        {{"supplier", "create", "-f", "in.YML"},
         "in.YML",
         "name: S\nactive: true\n",
         {{"POST", "/v1/Suppliers", "{\n  \"name\": \"S\",\n  \"active\": true\n}"}}},
        {{"supplier", "create", "-f", "in.txt"},
         "in.txt",
         "{\"name\":\"S\"}",
         {{"POST", "/v1/Suppliers", "{\n  \"name\": \"S\"\n}"}}},
        {{"customer", "create", "-f", "in.TOON"},
         "in.TOON",
         "companyName: ACME\ntags[2]: a,b\n",
         {{"POST", "/v1/Customers",
           "{\n  \"companyName\": \"ACME\",\n  \"tags\": [\n    \"a\",\n    \"b\"\n  ]\n}"}}},
        {{"customer", "update", "5", "--email", "x"},
         std::nullopt,
         "",
         {{"GET", "/v1/Customers/5"},
          {"PUT", "/v1/Customers/5",
           "{\n  \"id\": 5,\n  \"number\": \"C5\",\n  \"companyName\": \"ACME\",\n  \"email\": \"x\",\n"
           "  \"type\": \"Business\"\n}"}}},
        {{"supplier", "update", "7", "-f", "in.json", "--payment-method", "Card"},
         "in.json",
         R"({"id":1,"name":"S"})",
         {{"PUT", "/v1/Suppliers/7",
           "{\n  \"id\": 1,\n  \"name\": \"S\",\n  \"defaultPaymentMethod\": \"Card\"\n}"}}},
    };
    for (const auto& c : cases) {
        Session session;
        // Answers the fetch made by the update of customer 5. The PUT to the same path has another
        // method and gets the general reply below.
        session.service.On("GET", "/v1/Customers/5", FakeResponse::Json(Customer));
        session.service.OnAny(FakeResponse::Json(R"({"id":9})"));
        if (c.inputFile) session.work.Write(*c.inputFile, c.inputContent);
        const RunResult r = session.Run(c.args);
        const std::string context = testing::PrintToString(c.args);
        EXPECT_EQ(r.exitCode, 0) << context << r.err;
        session.ExpectRequests(c.requests, context);
        const auto requests = session.service.Requests();
        // The write is the last request, after a possible GET. The check for an empty list keeps
        // back() valid when the run failed and nothing was sent.
        if (!requests.empty() && requests.back().method != "GET") {
            EXPECT_EQ(requests.back().Header("Content-Type"), "application/json; charset=utf-8") << context;
        }
    }
}

// A later member of the same name would win with most readers, so an option must not leave one.
TEST(PeopleCommands, AFieldOptionReplacesEveryMemberOfItsName) {
    // The first member of the name takes the new value and keeps its position, and later ones are
    // removed: {"email":"old","x":1,"email":"older"} becomes {"email":"new","x":1}. Duplicates of
    // a name without an option, such as x, are left alone, and so are members inside nested
    // objects.
    const struct {
        std::vector<std::string> args;
        std::string input;  // the input file, or the fetched record for an update without one
        std::string sent;   // compact
    } cases[] = {
        {{"customer", "create", "--email", "new", "-f", "in.json"},
         R"({"email":"old","x":1,"email":"older"})",
         R"({"email":"new","x":1})"},
        {{"customer", "update", "6", "--email", "x", "--type", "Y"},
         R"({"id":6,"email":"a","type":"T","email":"b","type":"U"})",
         R"({"id":6,"email":"x","type":"Y"})"},
        {{"customer", "create", "--email", "e", "-f", "in.json"},
         R"({"email":"1","email":"2","n":0,"email":"3"})",
         R"({"email":"e","n":0})"},
        {{"customer", "create", "--email", "e", "-f", "in.json"},
         R"({"o":{"email":"in","email":"in2"},"x":1,"x":2,"email":"a","email":"b"})",
         R"({"o":{"email":"in","email":"in2"},"x":1,"x":2,"email":"e"})"},
    };
    for (const auto& c : cases) {
        Session session;
        // The row's input is offered both as the stored record and as in.json, and the arguments
        // decide which one the command reads.
        session.service.On("GET", "/v1/Customers/6", FakeResponse::Json(c.input));
        session.service.OnAny(FakeResponse::Json(R"({"id":9})"));
        session.work.Write("in.json", c.input);
        const RunResult r = session.Run(c.args);
        const std::string context = testing::PrintToString(c.args);
        // Stops the test on failure, because a failed run may have sent nothing and back() on an
        // empty list is undefined.
        ASSERT_EQ(r.exitCode, 0) << context << r.err;
        const std::string body = session.service.Requests().back().body;
        // The body is sent indented, so it is parsed and compacted before comparing. This depends
        // on the parser keeping duplicate members; otherwise the rows with two x members could not
        // match.
        EXPECT_EQ(Json::ToCompact(Json::Parse(body)), c.sent) << context << body;
    }
}

TEST(PeopleCommands, EveryFieldOptionSetsItsMemberInTableOrder) {
    using Fields = std::vector<std::pair<std::string, std::string>>;  // option, member
    // The order of this list is part of the expectation: the body must hold these members first,
    // in this order, followed by the group's own.
    const Fields person = {{"--title", "title"},
                           {"--first-name", "firstName"},
                           {"--last-name", "lastName"},
                           {"--email", "email"},
                           {"--phone", "phone"},
                           {"--cell-phone", "cellPhone"},
                           {"--number", "number"},
                           {"--internal-id", "internalId"},
                           {"--internal-notes", "internalNotes"},
                           {"--active", "active"}};
    const struct {
        std::string group, path;
        // Options specific to one group. The member name can differ from the option, as with
        // --payment-method and defaultPaymentMethod.
        Fields own;
    } groups[] = {
        {"customer", "/v1/Customers", {{"--company-name", "companyName"}, {"--type", "type"}}},
        {"supplier", "/v1/Suppliers", {{"--name", "name"}, {"--payment-method", "defaultPaymentMethod"}}},
        {"contact",
         "/v1/Contacts",
         {{"--company-name", "companyName"}, {"--function", "function"}, {"--service", "service"}}},
        {"colleague",
         "/v1/Colleagues",
         {{"--name", "name"}, {"--is-partner", "isPartner"}, {"--user-id", "userId"}}},
    };
    for (const auto& g : groups) {
        Fields fields = person;
        fields.insert(fields.end(), g.own.begin(), g.own.end());
        // Given in reverse order: the body follows the table, not the command line.
        std::vector<std::string> options;
        std::string body = "{";
        for (auto it = fields.rbegin(); it != fields.rend(); ++it) {
            const bool boolean = it->first == "--active" || it->first == "--is-partner";
            // Text options get their member name as value, so an option wired to the wrong member
            // shows up in the body. The two booleans need a real boolean word instead.
            options.insert(options.end(), {it->first, boolean ? "true" : it->second});
        }
        for (const auto& [option, member] : fields) {
            const bool boolean = option == "--active" || option == "--is-partner";
            // A size of 1 means that only the opening brace is there, so the first member gets no
            // comma before it. The text begins {, then "title": "title" on its own indented line,
            // and booleans are written without quotes.
            body += std::string(body.size() > 1 ? "," : "") + "\n  \"" + member +
                    "\": " + (boolean ? "true" : "\"" + member + "\"");
        }
        body += "\n}";

        Session session;
        session.service.OnAny(FakeResponse::Json(R"({"id":3})"));
        // Updating from an empty object avoids the fetch and starts with no members, so create and
        // update must produce the same body.
        session.work.Write("empty.json", "{}");
        std::vector<std::string> create = {g.group, "create"};
        create.insert(create.end(), options.begin(), options.end());
        std::vector<std::string> update = {g.group, "update", "3", "-f", "empty.json"};
        update.insert(update.end(), options.begin(), options.end());
        EXPECT_EQ(session.Run(create).exitCode, 0) << g.group;
        EXPECT_EQ(session.Run(update).exitCode, 0) << g.group;
        // One session serves both runs, so the POST must come before the PUT in the recorded list.
        session.ExpectRequests({{"POST", g.path, body}, {"PUT", g.path + "/3", body}}, g.group);
    }
}

TEST(PeopleCommands, OptionsThenEnvironmentThenProfileFile) {
    // Two services make the chosen endpoint visible: the one that receives the request shows which
    // setting won.
    FakeService first, second;
    for (FakeService* service : {&first, &second}) service->OnAny(FakeResponse::Json(R"([{"id":1}])"));
    TempDir home;
    // The staging profile has no key of its own, so the rows that select it supply one through the
    // environment. Its output value is deliberately not a known type.
    home.Write(".korvane/cli.yaml", "[default]\nendpoint=" + first.BaseUrl() +
                                        "\noutput=yaml\napiKey=file-key\n\n[staging]\nendpoint=" +
                                        second.BaseUrl() + "\noutput=nonsense\n");
    // The opening characters are enough to tell the formats apart. No paging headers are sent
    // here, so JSON starts with a bracket, and the table is recognised by the UTF-8 bytes of its
    // top left corner.
    const std::string yaml = "-\n  id: 1\n", json = "[\n", markdown = "| Id |", table = "\xE2\x94\x8C";
    // An option beats the environment, which beats the profile file: with all three giving a key,
    // option-key is sent. The --json switch also wins over --toon and over --output yaml. The
    // unusable output of staging leads to a table, not to the yaml of the default profile.
    struct Case {
        std::vector<std::string> args;
        std::map<std::string, std::optional<std::string>> env;
        const FakeService* service;
        std::string key;
        std::string outStart;
    } cases[] = {
        {{}, {}, &first, "file-key", yaml},
        {{"--json"}, {}, &first, "file-key", json},
        {{"--toon", "--json"}, {}, &first, "file-key", json},
        {{"--output", "yaml", "--json"}, {}, &first, "file-key", json},
        {{}, {{"KORVANE_CLI_OUTPUT", "md"}}, &first, "file-key", markdown},
        // A profile output that names no output type is ignored.
        {{"--profile", "staging"}, {{"KORVANE_CLI_API_KEY", "env-key"}}, &second, "env-key", table},
        {{},
         {{"KORVANE_CLI_PROFILE", "staging"}, {"KORVANE_CLI_API_KEY", "env-key"}},
         &second,
         "env-key",
         table},
        {{}, {{"KORVANE_CLI_ENDPOINT", second.BaseUrl()}}, &second, "file-key", yaml},
        {{"--endpoint", first.BaseUrl(), "--api-key", "option-key"},
         {{"KORVANE_CLI_ENDPOINT", second.BaseUrl()}, {"KORVANE_CLI_API_KEY", "env-key"}},
         &first,
         "option-key",
         yaml},
    };
    for (const auto& c : cases) {
        RunOptions options;
        options.args = {"customer", "list"};
        options.args.insert(options.args.end(), c.args.begin(), c.args.end());
        options.env = c.env;
        options.env["DBUS_SESSION_BUS_ADDRESS"] = std::nullopt;
        options.home = home.Path();
        // Both services live through the whole table and keep collecting requests, so a row counts
        // from where the previous ones stopped.
        const std::size_t before = c.service->Requests().size();
        const RunResult r = RunKorvane(options);
        const std::string context = testing::PrintToString(c.args) + testing::PrintToString(c.env);
        EXPECT_EQ(r.exitCode, 0) << context << r.err;
        // A match at position 0 means that the output starts with the expected text.
        EXPECT_EQ(r.out.rfind(c.outStart, 0), 0u) << context << r.out;
        const auto requests = c.service->Requests();
        // Requires one new request at the expected service, and stops the test otherwise, since
        // back() would then return another row's request or none.
        ASSERT_EQ(requests.size(), before + 1) << context;
        EXPECT_EQ(requests.back().Header("X-API-KEY"), c.key) << context;
    }
}

TEST(PeopleCommands, CreateFromStandardInput) {
    Session session;
    session.service.OnAny(FakeResponse::Json(R"({"id":9})"));
    // A file name of "-" reads the body from standard input, which is the second argument here. No
    // extension is available, and the text is read as JSON.
    const RunResult r = session.Run({"customer", "create", "-f", "-", "--json"}, R"({"companyName":"ACME"})");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // What is printed is the service's reply with id 9, not the record that was sent.
    EXPECT_EQ(r.out, "{\n  \"id\": 9\n}\n");
    session.ExpectRequests({{"POST", "/v1/Customers", "{\n  \"companyName\": \"ACME\"\n}"}}, "stdin");
}

TEST(PeopleCommands, Delete) {
    // At a terminal the typed answer is echoed; what counts is the question and the line after it.
    struct Case {
        // A single y is accepted in either case and with spaces around it, so " Y " deletes. The
        // full word yes, n, an empty line and the end-of-input character \x04 refuse with exit
        // code 2. The short options can be joined: -qy confirms and also silences the success
        // line.
        std::vector<std::string> args;
        std::string typed;  // empty: not at a terminal
        int exitCode;
        std::string line;  // the line on success, if any
        bool sent;
    } cases[] = {
        {{"customer", "delete", "42", "--yes"}, "", 0, "Customer 42 deleted.\n", true},
        {{"supplier", "delete", "42", "-y", "--output", "json"}, "", 0, "Supplier 42 deleted.\n", true},
        {{"colleague", "delete", "42", "-qy"}, "", 0, "", true},
        {{"contact", "delete", "3"}, "y\n", 0, "Contact 3 deleted.\n", true},
        {{"contact", "delete", "3"}, " Y \n", 0, "Contact 3 deleted.\n", true},
        {{"contact", "delete", "3"}, "yes\n", 2, "", false},
        {{"contact", "delete", "3"}, "n\n", 2, "", false},
        {{"contact", "delete", "3"}, "\n", 2, "", false},
        {{"contact", "delete", "3"}, "\x04", 2, "", false},
    };
    for (const auto& c : cases) {
        Session session;
        session.service.OnAny(FakeResponse::Status(204));
        const std::string context = testing::PrintToString(c.args) + c.typed;
        // The rows with a typed answer all delete contact 3, so a new one for another record needs
        // a different question here.
        const std::string question = c.typed.empty() ? "" : "Delete contact 3?";
        // This helper performs the run, so the requests can only be read after it.
        ExpectConfirmation(session.Options(c.args), {c.typed, question, c.exitCode, c.line}, context);
        const auto requests = session.service.Requests();
        // A refusal must stop the command before it contacts the service, not merely change the
        // exit code.
        EXPECT_EQ(requests.size(), c.sent ? 1u : 0u) << context;
        if (c.sent) {
            EXPECT_EQ(requests[0].method, "DELETE") << context;
        }
    }
}

TEST(PeopleCommands, DeleteFromAPipeWithoutYesNeedsConfirmation) {
    Session session;
    // The piped y does not count as an answer: without a terminal, only the option confirms. No
    // reply is registered, as no request should arrive.
    const RunResult r = session.Run({"customer", "delete", "42"}, "y\n");
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.out, "");
    // The refusal is one line of JSON on the error stream, which leaves standard output empty for
    // scripts.
    EXPECT_EQ(
        r.err,
        R"({"error":true,"code":"confirmation_required","message":"Delete customer 42? Confirmation required.",)"
        R"("hint":"Re-run with --yes to confirm non-interactively."})"
        "\n");
    EXPECT_TRUE(session.service.Requests().empty());
}

TEST(PeopleCommands, RefusedRunsSendNothing) {
    // Input is checked even where it is not needed: get and delete with a missing file fail too,
    // and --yes does not change that. A directory, a repeated YAML key and a TOON list that
    // declares 3 values but holds 2 are input errors. The text [1] is valid JSON but not an
    // object, so it fails later, with exit code 1.
    struct Case {
        std::vector<std::string> args;
        std::string inputFile;
        std::string inputContent;
        int exitCode;
        // Empty for the rows that end in an unhandled exception, which is reported as plain text
        // without a code.
        std::string errorCode;
    } cases[] = {
        {{"customer", "create"}, "", "", 2, "usage_error"},
        {{"customer", "update", "5"}, "", "", 2, "usage_error"},
        {{"customer", "get", "42", "-f", "missing.json"}, "", "", 2, "input_error"},
        {{"customer", "delete", "42", "--yes", "-f", "missing.json"}, "", "", 2, "input_error"},
        {{"customer", "create", "-f", "."}, "", "", 2, "input_error"},
        {{"customer", "create", "-f", "bad.yaml"}, "bad.yaml", "a: 1\na: 2\n", 2, "input_error"},
        {{"customer", "create", "-f", "bad.toon"}, "bad.toon", "tags[3]: a,b\n", 2, "input_error"},
        {{"customer", "create", "-f", "list.json"}, "list.json", "[1]", 1, ""},
        {{"customer", "create", "-f", "text.json"}, "text.json", "not json", 1, ""},
        // Bytes that are not UTF-8: refused by the readers, and by the JSON parse of the body.
        {{"customer", "create", "-f", "bad8.yaml"}, "bad8.yaml", "name: caf\xE9\n", 2, "input_error"},
        {{"customer", "create", "-f", "bad8.toon"}, "bad8.toon", "name: caf\xE9\n", 2, "input_error"},
        {{"customer", "create", "-f", "bad8.json"}, "bad8.json", "{\"name\":\"caf\xE9\"}", 1, ""},
        {{"customer", "list", "--output", "xml"}, "", "", 2, "bad_output_type"},
    };
    for (const auto& c : cases) {
        Session session;
        // Rows that name missing.json leave this empty, so the file really does not exist in the
        // working directory.
        if (!c.inputFile.empty()) session.work.Write(c.inputFile, c.inputContent);
        const RunResult r = session.Run(c.args);
        const std::string context = testing::PrintToString(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << context << r.err;
        if (!c.errorCode.empty()) {
            EXPECT_NE(r.err.find("\"code\":\"" + c.errorCode + "\""), std::string::npos) << context << r.err;
        } else {
            // The message must come first on the error stream, so other output before it fails the
            // row.
            EXPECT_EQ(r.err.rfind("Unhandled exception: ", 0), 0u) << context << r.err;
        }
        EXPECT_TRUE(session.service.Requests().empty()) << context;
    }
}

TEST(PeopleCommands, UnreadableInputIsReportedBeforeTheMissingKey) {
    TempDir work;
    // Neither a key nor a profile is set, so the run has two faults at once. The order matters to
    // the user, who should hear about the file first.
    RunOptions options;
    options.args = {"customer", "create", "-f", "missing.json"};
    options.workingDir = work.Path();
    const RunResult r = RunKorvane(options);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err.find("missing_config"), std::string::npos);
    EXPECT_NE(r.err.find("\"message\":\"Cannot read input file: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("\"hint\":\"Provide a readable .json, .yaml or .toon file, or \\u0027-\\u0027 to "
                         "read from stdin.\""),
              std::string::npos)
        << r.err;
}

TEST(PeopleCommands, ServiceFailures) {
    // Status 404 gives exit code 3, 401 gives 4 and 409 gives 5, while 422 and 500 share the
    // general code 1. A JSON reply is embedded in detail as an object, any other text as an
    // escaped string, and an empty reply leaves detail out.
    struct Case {
        FakeResponse response;
        int exitCode;
        std::string report;
    } cases[] = {
        {FakeResponse::Json(R"({"message":"no such customer"})", 404), 3,
         R"({"error":true,"code":"not_found","statusCode":404,"message":"API request failed with HTTP 404.",)"
         R"("hint":"The id does not exist. Use \u0027korvane \u003Centity\u003E list\u0027 or \u0027korvane \u003Centity\u003E find\u0027 to locate it.",)"
         R"("detail":{"message":"no such customer"}})"},
        {FakeResponse::Status(409), 5,
         R"({"error":true,"code":"conflict","statusCode":409,"message":"API request failed with HTTP 409.",)"
         R"("hint":"The resource is in a state that forbids this operation (for example, already finalized)."})"},
        {FakeResponse::Json(R"({"errors":["bad"]})", 422), 1,
         R"("code":"validation_error","statusCode":422)"},
        {FakeResponse::Status(401), 4, R"("code":"unauthorized","statusCode":401)"},
        {FakeResponse::Status(500, "<html>oops</html>"), 1,
         R"({"error":true,"code":"api_error","statusCode":500,"message":"API request failed with HTTP 500.",)"
         R"("detail":"\u003Chtml\u003Eoops\u003C/html\u003E"})"},
    };
    for (const auto& c : cases) {
        Session session;
        session.service.OnAny(c.response);
        // With --yes there is no question to answer, so the failure can only come from the
        // service's reply.
        const RunResult r = session.Run({"customer", "delete", "42", "--yes"});
        EXPECT_EQ(r.exitCode, c.exitCode) << c.report;
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(c.report), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("secret-key"), std::string::npos);
    }
}

TEST(PeopleCommands, VerboseAddsTheFailureTextAndNeverTheKey) {
    Session session;
    session.service.OnAny(FakeResponse::Json(R"({"message":"gone"})", 404));
    // Colour is switched off so that no escape codes can split the text searched for below.
    const RunResult r = session.Run({"customer", "get", "1", "--verbose", "--no-color"});
    EXPECT_EQ(r.exitCode, 3);
    // The trace shows the request line, the status and the reply body in that order, joined
    // without gaps.
    EXPECT_NE(r.err.find("> GET /v1/Customers/1\n< 404\n{\"message\":\"gone\"}\n"), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("KorvaneApiException: API error 404: {\"message\":\"gone\"}"), std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("secret-key"), std::string::npos);
}

TEST(PeopleCommands, NetworkFailure) {
    RunOptions options;
    // Nothing listens on the chosen port, so the connection fails without a fake service.
    options.args = {"customer", "list", "--endpoint", "http://127.0.0.1:" + std::to_string(ClosedPort())};
    // Some key has to be present, or the run would end with the missing key before trying to
    // connect.
    options.env = {{"KORVANE_CLI_API_KEY", "k"}};
    const RunResult r = RunKorvane(options);
    EXPECT_EQ(r.exitCode, 1);
    // The match stops after the fixed prefix, because the rest of the message depends on the
    // system.
    EXPECT_NE(r.err.find(R"("code":"network_error","message":"Network error: )"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(R"("hint":"Check connectivity and --endpoint.")"), std::string::npos) << r.err;
}

TEST(PeopleCommands, MissingKeyNamesTheProfile) {
    // An empty home directory means there is no profile file, so staging is known only from the
    // option.
    TempDir home;
    RunOptions options;
    options.args = {"customer", "list", "--profile", "staging"};
    options.home = home.Path();
    const RunResult r = RunKorvane(options);
    EXPECT_EQ(r.exitCode, 2);
    // The suggested command must carry the name of the selected profile, so that following it
    // fills the profile that was asked for.
    EXPECT_NE(r.err.find(R"(Run \u0027korvane config create staging\u0027)"), std::string::npos) << r.err;
}
