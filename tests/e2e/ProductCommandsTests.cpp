/*
 * Runs the command-line program against a fake HTTP service and checks the requests it sends, its
 * exit code and its output for products, product families and receipts. The cases sit in tables,
 * and each row gets a Session of its own, so the requests recorded there belong to that row alone.
 * Replies and input files are put in place first, then the program runs, then the recorded
 * requests are compared. Rows that must succeed and differ only in their requests share one
 * helper; the column, failure and deletion tests loop over tables of their own.
 */
#include <gtest/gtest.h>

#include "Korvane.Cli/json/Json.h"
#include "ServiceSession.h"

// The product, product family and receipt groups: their rows on the shared record and
// input-file steps.
using namespace Korvane::Tests;
namespace Json = Korvane::Cli::Json;

namespace {

// The stored product that an update reads back. It is inactive and priced at 10, so `product
// update 5 --active` must send the same keys in the same order with only active turned to true.
const std::string Product = R"({"id":5,"number":"P5","name":"Chair","unitPrice":10,"active":false})";

// Runs each argument list in a fresh Session and expects exit code 0 and exactly the listed
// requests. The files are written again for every row, whether or not the row names one, because
// each Session starts anew.
void RunCases(const std::vector<std::pair<std::vector<std::string>, std::vector<Expected>>>& cases,
              const std::vector<std::pair<std::string, std::string>>& files = {}) {
    for (const auto& [args, requests] : cases) {
        Session session;
        // Product 5 needs a reply of its own: an update without a file merges its flags into what
        // this GET returns, and a JSON array there ends the command with exit code 1 instead of a
        // PUT.
        session.service.On("GET", "/v1/Products/5", FakeResponse::Json(Product));
        session.service.OnAny(FakeResponse::Json("[]"));
        for (const auto& [name, content] : files) session.work.Write(name, content);
        const RunResult r = session.Run(args);
        // All rows share the same expectations, so the printed arguments are what tells a failing
        // row from the others.
        const std::string context = testing::PrintToString(args);
        EXPECT_EQ(r.exitCode, 0) << context << r.err;
        session.ExpectRequests(requests, context);
    }
}

}  // namespace

// Pins the query text, including its order: `--family-id 7 --page 2` becomes
// PageIndex=2&familyId=7, whatever the order typed. Values are percent-encoded, so "i 1" arrives
// as i%201. Negative numbers are taken as values and not as options, both for --family-id -1 and
// for the id in `product get -2`. A find without filters sends no question mark.
TEST(ProductCommands, ListFindAndGetRequests) {
    RunCases({
        {{"product", "list"}, {{"GET", "/v1/Products"}}},
        {{"product", "list", "--family-id", "7", "--page", "2"},
         {{"GET", "/v1/Products?PageIndex=2&familyId=7"}}},
        {{"product", "list", "--family-id", "-1", "--order-by", "name", "--query", "x"},
         {{"GET", "/v1/Products?query=x&OrderBy=name&familyId=-1"}}},
        {{"product", "list", "--all-pages", "--limit", "3"},
         {{"GET", "/v1/Products?PageSize=100&PageIndex=1&PageSize=3"}}},
        {{"product", "find"}, {{"GET", "/v1/Products/Find"}}},
        {{"product", "find", "--internal-id", "i 1", "--reference", "r"},
         {{"GET", "/v1/Products/Find?reference=r&internalId=i%201"}}},
        {{"product", "get", "-2"}, {{"GET", "/v1/Products/-2"}}},
        {{"product", "family", "list", "--limit", "3"}, {{"GET", "/v1/ProductFamilies?PageSize=3"}}},
        {{"product", "family", "get", "4"}, {{"GET", "/v1/ProductFamilies/4"}}},
        {{"receipt", "list", "--page-size", "20"}, {{"GET", "/v1/Receipts?PageSize=20"}}},
        {{"receipt", "find"}, {{"GET", "/v1/Receipts/Find"}}},
        {{"receipt", "find", "--internal-id", "R-1"}, {{"GET", "/v1/Receipts/Find?internalId=R-1"}}},
        {{"receipt", "get", "12"}, {{"GET", "/v1/Receipts/12"}}},
    });
}

// Checks the columns each list shows by default, and that --columns takes names separated by a
// vertical bar.
TEST(ProductCommands, ListAndFindDefaultColumns) {
    const struct {
        std::vector<std::string> args;
        std::string header;
    } cases[] = {
        {{"product", "list"}, "Id,Number,Name,Unit Price"},
        {{"product", "find"}, "Id,Reference,Name,Price"},
        {{"product", "family", "list"}, "Id,Number,Label"},
        {{"receipt", "list"}, "Id,Date,Customername,Amount"},
        {{"receipt", "find"}, "Id,Date,Total Amount"},
        {{"receipt", "list", "--columns", "id|amount"}, "Id,Amount"},
    };
    for (const auto& c : cases) {
        Session session;
        // The item holds nothing but an id, so the other headings must come from the command's own
        // column list and not from the fields of the reply.
        session.service.OnAny(FakeResponse::Json(R"([{"id":1}])"));
        std::vector<std::string> args = c.args;
        args.push_back("--csv");
        const RunResult r = session.Run(args);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        // Only the text before the first newline is compared, which leaves the data row out of
        // this test.
        EXPECT_EQ(r.out.substr(0, r.out.find('\n')), c.header) << testing::PrintToString(c.args);
    }
}

// Bodies are compared as exact text, so indentation, key order and number format all count. A
// price given as a flag is rewritten (12.50 is sent as 12.5), while a number from a file keeps its
// digits (1.10 stays 1.10). An empty --name is still a given field and is sent as "".
TEST(ProductCommands, CreateAndUpdateBodies) {
    // An update with -f sends no GET, because the file replaces the stored product as the base. In
    // that row --unit-price 12.5 overrides the file's 1 in its old position between name and type.
    // Families and receipts pass the file's content on, even an array, and YAML input is turned
    // into JSON.
    RunCases(
        {
            {{"product", "create", "--name", ""}, {{"POST", "/v1/Products", "{\n  \"name\": \"\"\n}"}}},
            // Given in reverse: the body follows the fields' own order; prices in their shortest form.
            {{"product", "create", "--internal-id", "I", "--active", "--number", "N", "--type", "Service",
              "--purchase-price", "0.1", "--unit-price", "12.50", "--description", "D", "--name", "X"},
             {{"POST", "/v1/Products",
               "{\n  \"name\": \"X\",\n  \"description\": \"D\",\n  \"unitPrice\": 12.5,\n  "
               "\"purchasePrice\": "
               "0.1,\n  \"type\": \"Service\",\n  \"number\": \"N\",\n  \"active\": true,\n  \"internalId\": "
               "\"I\"\n}"}}},
            {{"product", "create", "--unit-price", "-3", "--purchase-price", "1e21"},
             {{"POST", "/v1/Products", "{\n  \"unitPrice\": -3,\n  \"purchasePrice\": 1e+21\n}"}}},
            {{"product", "update", "5", "--active"},
             {{"GET", "/v1/Products/5"},
              {"PUT", "/v1/Products/5",
               "{\n  \"id\": 5,\n  \"number\": \"P5\",\n  \"name\": \"Chair\",\n  \"unitPrice\": 10,\n  "
               "\"active\": "
               "true\n}"}}},
            {{"product", "update", "5", "-f", "product.json", "--unit-price", "12.5"},
             {{"PUT", "/v1/Products/5",
               "{\n  \"name\": \"A\",\n  \"unitPrice\": 12.5,\n  \"type\": \"Text\"\n}"}}},
            {{"product", "family", "create", "-f", "family.json"},
             {{"POST", "/v1/ProductFamilies", "[\n  1,\n  {\n    \"label\": \"L\"\n  }\n]"}}},
            {{"receipt", "create", "-f", "receipt.json"},
             {{"POST", "/v1/Receipts", "{\n  \"amount\": 1.10\n}"}}},
            {{"receipt", "update", "12", "-f", "receipt.yaml"},
             {{"PUT", "/v1/Receipts/12", "{\n  \"date\": \"2026-01-02\",\n  \"lines\": [\n    3\n  ]\n}"}}},
        },
        {{"product.json", R"({"name":"A","unitPrice":1,"type":"Text"})"},
         {"family.json", R"([1,{"label":"L"}])"},
         {"receipt.json", R"({"amount":1.10})"},
         {"receipt.yaml", "date: \"2026-01-02\"\nlines: [3]\n"}});
}

// Missing input is a usage error with exit code 2, found before any traffic: `product update 5`
// does not even send the GET that it would need for a merge.
TEST(ProductCommands, WithoutDataNothingIsSent) {
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"product", "create"},
         "Provide product data via -f <file> or use field flags (--name, --unit-price, ...)"},
        {{"product", "update", "5"},
         "Provide product data via -f <file> or use field flags (--name, --unit-price, ...)"},
        {{"product", "family", "create"},
         "Provide family JSON via -f. Run 'korvane schema product family create' for the shape."},
        {{"receipt", "create"},
         "Provide receipt JSON via -f. Run 'korvane schema receipt create' for the shape."},
        {{"receipt", "update", "12"},
         "Provide receipt JSON via -f. Run 'korvane schema receipt update' for the shape."},
    };
    for (const auto& c : cases) {
        Session session;
        const RunResult r = session.Run(c.args);
        const std::string context = testing::PrintToString(c.args);
        EXPECT_EQ(r.exitCode, 2) << context;
        // Parsing the whole of stderr as JSON also requires the report to be a JSON document and
        // not plain text.
        const Json::Value report = Json::Parse(r.err);
        EXPECT_EQ(report.Find("code")->Text(), "usage_error") << context;
        EXPECT_EQ(report.Find("message")->Text(), c.message) << context;
        EXPECT_EQ(report.Find("hint"), nullptr) << context << r.err;
        session.ExpectRequests({}, context);

        // Without a key the missing configuration is all that is reported.
        RunOptions options;
        // These options are filled by hand instead of through session.Options, so the test
        // supplies no endpoint and no key.
        options.args = c.args;
        options.env = {{"DBUS_SESSION_BUS_ADDRESS", std::nullopt}};
        const RunResult noKey = RunKorvane(options);
        EXPECT_EQ(noKey.exitCode, 2) << context;
        EXPECT_NE(noKey.err.find("\"code\":\"missing_config\""), std::string::npos) << context << noKey.err;
    }
}

// A read-change-write never puts back what it could not read as a product.
TEST(ProductCommands, UpdateWritesNothingItCouldNotRead) {
    // A 404 on the read gives exit code 3, and an array or a string gives 1, in each case after
    // the GET and without a PUT. A null reply counts as an empty object, so the PUT carries just
    // the new name. The two list.json rows fail before any request, since field flags cannot be
    // merged into an array.
    const struct {
        std::vector<std::string> args;
        FakeResponse read;  // the service's answer to the GET
        int exitCode;
        std::vector<Expected> requests;
    } cases[] = {
        {{"product", "update", "5", "--name", "x"},
         FakeResponse::Json(R"({"message":"no such product"})", 404),
         3,
         {{"GET", "/v1/Products/5"}}},
        {{"product", "update", "5", "--name", "x"},
         FakeResponse::Json("[1]"),
         1,
         {{"GET", "/v1/Products/5"}}},
        {{"product", "update", "5", "--name", "x"},
         FakeResponse::Json("\"P5\""),
         1,
         {{"GET", "/v1/Products/5"}}},
        {{"product", "update", "5", "--name", "x"},
         FakeResponse::Json("null"),
         0,
         {{"GET", "/v1/Products/5"}, {"PUT", "/v1/Products/5", "{\n  \"name\": \"x\"\n}"}}},
        {{"product", "create", "--name", "x", "-f", "list.json"}, FakeResponse::Json("{}"), 1, {}},
        {{"product", "update", "5", "--name", "x", "-f", "list.json"}, FakeResponse::Json("{}"), 1, {}},
    };
    for (const auto& c : cases) {
        Session session;
        session.service.On("GET", "/v1/Products/5", c.read);
        // Answers whatever the GET route above does not match, such as the PUT that follows a null
        // read.
        session.service.OnAny(FakeResponse::Json(R"({"id":5})"));
        session.work.Write("list.json", "[{\"name\":\"A\"}]");
        const RunResult r = session.Run(c.args);
        // Several rows have the same arguments and differ only in the reply, so its body is added
        // to the message.
        const std::string context = testing::PrintToString(c.args) + " read " + c.read.body;
        EXPECT_EQ(r.exitCode, c.exitCode) << context << r.err;
        if (c.exitCode == 1) {
            // Searching backwards from position 0 can match only at the very start, which makes
            // this a test for a prefix.
            EXPECT_EQ(r.err.rfind("Unhandled exception: ", 0), 0u) << context << r.err;
        }
        session.ExpectRequests(c.requests, context);
    }
}

// Mistakes in the command line itself end with exit code 1, unlike missing data, which ends with
// 2. Among them are a group without a subcommand, a decimal comma in a price and an id that is not
// a number.
TEST(ProductCommands, ParseErrors) {
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"product", "family"},
             {"product", "create", "--unit-price", "1,5"},
             {"product", "family", "find"},
             {"receipt", "update", "abc", "-f", "x.json"},
         }) {
        Session session;
        const RunResult r = session.Run(args);
        EXPECT_EQ(r.exitCode, 1) << testing::PrintToString(args) << r.err;
        session.ExpectRequests({}, testing::PrintToString(args));
    }
}

// Without a terminal, --yes deletes and prints a confirmation that --quiet removes. At a terminal
// the question is asked, "y" deletes, and "no" ends with exit code 2 and sends nothing.
TEST(ProductCommands, DeleteWords) {
    const struct {
        std::vector<std::string> args;
        std::string typed;  // empty: not at a terminal
        int exitCode;
        std::string out;
        std::string path;  // empty: nothing sent
    } cases[] = {
        {{"product", "delete", "3", "--yes"}, "", 0, "Product 3 deleted.\n", "/v1/Products/3"},
        {{"product", "delete", "3", "--yes", "--quiet"}, "", 0, "", "/v1/Products/3"},
        {{"product", "family", "delete", "4", "-y"},
         "",
         0,
         "Product family 4 deleted.\n",
         "/v1/ProductFamilies/4"},
        {{"product", "family", "delete", "4"},
         "y\n",
         0,
         "Delete product family 4? [y/N] ",
         "/v1/ProductFamilies/4"},
        {{"receipt", "delete", "8"}, "y\n", 0, "Delete receipt 8? [y/N] ", "/v1/Receipts/8"},
        {{"receipt", "delete", "8"}, "no\n", 2, "Delete receipt 8? [y/N] ", ""},
    };
    for (const auto& c : cases) {
        Session session;
        session.service.OnAny(FakeResponse::Status(204));
        RunOptions options = session.Options(c.args);
        options.stdinText = c.typed;
        // The typed text also decides the mode: a row with an answer runs at a terminal, and one
        // without does not.
        options.terminal = !c.typed.empty();
        const RunResult r = RunKorvane(options);
        const std::string context = testing::PrintToString(c.args) + c.typed;
        EXPECT_EQ(r.exitCode, c.exitCode) << context << r.err;
        // Terminal output may hold more than the question, so it is searched for the expected
        // text; otherwise the whole of stdout must match.
        if (options.terminal) {
            EXPECT_NE(r.out.find(c.out), std::string::npos) << context << r.out;
        } else {
            EXPECT_EQ(r.out, c.out) << context;
        }
        session.ExpectRequests(
            c.path.empty() ? std::vector<Expected>{} : std::vector<Expected>{{"DELETE", c.path}}, context);
    }
}
