/*
 * Runs the export commands as a user would, with a fake service on the other side, and checks the
 * request sent, the exit code and what ends up on standard output, on standard error or in a file.
 * Most tests loop over a table and start a fresh Session for each case, so requests and files from
 * one case cannot satisfy the checks of the next. The bodies that the service returns are built
 * with Base64 and Quoted, and the expected bytes are the input of those helpers. The option lists
 * are read back from the program's own help text by OwnOptions.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>

#include "ServiceSession.h"

using namespace Korvane::Tests;

namespace {

// The tail of the query when neither option is given. The cases append it as text, so sheets has
// to stay ahead of format.
const std::string Defaults = "sheets=Summary&format=AmericanCsv";

// The long names of a command's own options, in the order of its help.
std::vector<std::string> OwnOptions(const std::string& helpText) {
    // Without an "Options:" heading the list stays empty, which shows up as a mismatch in the
    // caller's comparison.
    std::vector<std::string> names;
    const std::size_t start = helpText.find("Options:\n");
    // The 9 is the length of "Options:\n", so reading begins at the first option line.
    std::size_t pos = start == std::string::npos ? helpText.size() : start + 9;
    while (pos < helpText.size()) {
        const std::size_t end = helpText.find('\n', pos);
        const std::string line = helpText.substr(pos, end - pos);
        pos = end == std::string::npos ? helpText.size() : end + 1;
        const std::size_t dashes = line.find("--");
        // A command's own options come before --help, so that line ends the list and keeps
        // whatever follows out of it. A line without a long name ends it too, which means a
        // description wrapped onto a second line would cut the list short.
        if (dashes == std::string::npos || line.find("--help") != std::string::npos) break;
        names.push_back(line.substr(dashes, line.find(' ', dashes) - dashes));
    }
    return names;
}

// Encodes three bytes at a time into four characters, with missing bytes counted as zero and shown
// as padding. For "ab" the group is 0x616200, whose six-bit parts 24, 22 and 8 give "YWI", and the
// fourth place becomes "=".
std::string Base64(std::string_view bytes) {
    static constexpr char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
        std::uint32_t group = 0;
        // The cast to unsigned char matters where char is signed: a byte such as 0xFF would
        // otherwise widen to all ones and wipe out the bytes already in the group.
        for (std::size_t j = 0; j < 3; ++j)
            group = group << 8 | (j < n ? static_cast<unsigned char>(bytes[i + j]) : 0u);
        // n bytes fill n + 1 characters, hence j <= n: one byte gives two characters and "==",
        // three bytes give four and no padding.
        for (std::size_t j = 0; j < 4; ++j) out += j <= n ? Alphabet[(group >> (18 - 6 * j)) & 63] : '=';
    }
    return out;
}

// The text in double quotes, as the service sends a Base64 body.
std::string Quoted(std::string_view text) {
    // Nothing is escaped, which is enough for Base64 since its alphabet has neither quotes nor
    // backslashes. Applied twice it simply gives two quotes at each end.
    std::string quoted(1, '"');
    quoted.append(text).push_back('"');
    return quoted;
}

}  // namespace

// Each target is compared as a whole, including order and escaping: the search term "a b&c" must
// arrive as "a%20b%26c", or its "&" would start another parameter. For bank transactions the id is
// part of the path, so --id 7 gives "BankTransactions/7?", and without an id the slash stays in
// front of the "?".
TEST(ExportCommands, RequestTargets) {
    struct Case {
        std::vector<std::string> args;
        std::string target;
    } cases[] = {
        {{"invoices"}, "/v1/Exports/SalesInvoices?" + Defaults},
        {{"quotes"}, "/v1/Exports/SalesQuotes?" + Defaults},
        {{"credits"}, "/v1/Exports/SalesCredits?" + Defaults},
        {{"products"}, "/v1/Exports/Products?" + Defaults},
        {{"customers"}, "/v1/Exports/Customers?" + Defaults},
        {{"suppliers"}, "/v1/Exports/Suppliers?" + Defaults},
        {{"receipts-book"}, "/v1/Exports/ReceiptsBook?" + Defaults},
        {{"expenses-book"}, "/v1/Exports/ExpensesBook?" + Defaults},
        {{"bank-transactions"}, "/v1/Exports/BankTransactions/?" + Defaults},
        {{"expense-charges"}, "/v1/Exports/ExpenseCharges?" + Defaults},
        {{"expense-reports"}, "/v1/Exports/ExpenseReports?" + Defaults},
        {{"settlements"}, "/v1/Exports/Settlements?" + Defaults},
        {{"commitments"}, "/v1/Exports/Commitments?" + Defaults},
        {{"invoices", "--from", "2026-01-01", "--customer-id", "12", "--format", "Json"},
         "/v1/Exports/SalesInvoices?from=2026-01-01&customerId=12&sheets=Summary&format=Json"},
        // Query order is fixed, whatever the command line's.
        {{"credits", "--format", "Excel", "--sheets", "All", "--customer-id", "-3", "--search-term", "x",
          "--to", "2026-12-31", "--from", "2026-01-01"},
         "/v1/Exports/"
         "SalesCredits?from=2026-01-01&to=2026-12-31&customerId=-3&searchTerm=x&sheets=All&format=Excel"},
        {{"products", "--search-term", "a b&c"}, "/v1/Exports/Products?searchTerm=a%20b%26c&" + Defaults},
        {{"bank-transactions", "--id", "7"}, "/v1/Exports/BankTransactions/7?" + Defaults},
        {{"bank-transactions", "--to", "2026-02-01", "--id", "-1"},
         "/v1/Exports/BankTransactions/-1?to=2026-02-01&" + Defaults},
        {{"expense-charges", "--supplier-id", "4", "--search-term", "s"},
         "/v1/Exports/ExpenseCharges?supplierId=4&searchTerm=s&" + Defaults},
        {{"expense-reports", "--colleague-id", "5", "--from", "2025-01-01"},
         "/v1/Exports/ExpenseReports?from=2025-01-01&colleagueId=5&" + Defaults},
        // Only an absent option takes the default; the names are the service's to judge.
        {{"settlements", "--sheets", "", "--format", ""}, "/v1/Exports/Settlements?sheets=&format="},
        {{"commitments", "--format", "Pdf"}, "/v1/Exports/Commitments?sheets=Summary&format=Pdf"},
    };
    for (const auto& c : cases) {
        Session session;
        session.service.OnAny(FakeResponse::Json("a,b"));
        std::vector<std::string> args = {"export"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const RunResult r = session.Run(args);
        const std::string context = testing::PrintToString(args);
        EXPECT_EQ(r.exitCode, 0) << context << r.err;
        session.ExpectRequests({{"GET", c.target}}, context);
    }
}

// Checks both directions: the help of a type lists exactly its options in order, and every other
// export option is refused before a request goes out.
TEST(ExportCommands, EachTypeOffersExactlyItsOptions) {
    const std::vector<std::string> customerTypes = {"--from",   "--to",     "--search-term", "--customer-id",
                                                    "--sheets", "--format", "--out"};
    const std::vector<std::string> searchTypes = {"--search-term", "--sheets", "--format", "--out"};
    const std::vector<std::string> dateTypes = {"--from", "--to", "--sheets", "--format", "--out"};
    const std::vector<std::pair<std::string, std::vector<std::string>>> types = {
        {"invoices", customerTypes},
        {"quotes", customerTypes},
        {"credits", customerTypes},
        {"products", searchTypes},
        {"customers", searchTypes},
        {"suppliers", searchTypes},
        {"receipts-book", dateTypes},
        {"expenses-book", dateTypes},
        {"bank-transactions", {"--from", "--to", "--id", "--sheets", "--format", "--out"}},
        {"expense-charges",
         {"--from", "--to", "--search-term", "--supplier-id", "--sheets", "--format", "--out"}},
        {"expense-reports", {"--from", "--to", "--colleague-id", "--sheets", "--format", "--out"}},
        {"settlements", dateTypes},
        {"commitments", dateTypes},
    };
    // The union of the options of all types. An option added to one type has to be added here as
    // well, or nothing checks that the other types refuse it.
    const std::vector<std::string> every = {
        "--from",         "--to", "--search-term", "--customer-id", "--supplier-id",
        "--colleague-id", "--id", "--sheets",      "--format",      "--out"};

    // The group lists every type in order, each described as "Export" and its words.
    const RunResult group = RunKorvane({"export", "--help"});
    std::string listed;
    for (const auto& [type, options] : types) {
        std::string words = type;
        std::replace(words.begin(), words.end(), '-', ' ');
        listed += type + ": Export " + words + "\n";
    }
    std::string commands;
    // pos starts on the heading and afterwards sits on the line break before the next line. The
    // first pass therefore reads "ommands:", which is not indented and is skipped. Reading goes on
    // to the end of the output, so an indented line after the commands would be collected too.
    for (std::size_t pos = group.out.find("Commands:\n"); pos != std::string::npos;) {
        const std::size_t end = group.out.find('\n', pos + 1);
        const std::string line = group.out.substr(pos + 1, end - pos - 1);
        if (line.rfind("  ", 0) == 0) {
            // The name runs from the third column to the next space and the padding after it is
            // dropped, so the result does not depend on the column width of the help.
            const std::size_t nameEnd = line.find(' ', 2);
            commands +=
                line.substr(2, nameEnd - 2) + ": " + line.substr(line.find_first_not_of(' ', nameEnd)) + "\n";
        }
        pos = end == std::string::npos || end + 1 >= group.out.size() ? std::string::npos : end;
    }
    EXPECT_EQ(commands, listed) << group.out;

    for (const auto& [type, options] : types) {
        const RunResult help = RunKorvane({"export", type, "--help"});
        EXPECT_EQ(help.exitCode, 0) << type;
        EXPECT_EQ(OwnOptions(help.out), options) << type << "\n" << help.out;

        // One session serves all the refused options of a type, so the single check after the loop
        // covers every one of those runs.
        Session session;
        for (const std::string& option : every) {
            if (std::find(options.begin(), options.end(), option) != options.end()) continue;
            // The value "1" is there so that a missing value cannot be the reason for the refusal.
            const RunResult r = session.Run({"export", type, option, "1"});
            EXPECT_EQ(r.exitCode, 1) << type << " " << option << r.err;
        }
        EXPECT_TRUE(session.service.Requests().empty()) << type;
    }
}

// A body is decoded only if all of it is Base64 once outer quotes and white space are gone;
// otherwise it is printed unchanged, quotes included, with a line end added. "YQ=" has the wrong
// length and "YQ==YQ==" has padding in the middle, so both count as text. An empty body prints
// nothing, and neither --quiet nor the output format options change the result.
TEST(ExportCommands, StandardOutputTakesBytesRawAndTextWithALineEnd) {
    const std::string binary("PK\x03\x04\x00\xFF\r\n\x1B[2J", 11);
    struct Case {
        std::vector<std::string> extra;
        std::string response;
        std::string out;
    } cases[] = {
        {{}, Quoted(Base64(binary)), binary},
        {{}, Base64(binary), binary},
        {{}, Quoted(Quoted(Base64("ab"))), "ab"},
        {{}, "YW\r\n Jj\t", "abc"},
        // Whole text that happens to be Base64 is decoded.
        {{}, "abcd", "i\xB7\x1D"},
        {{}, "", ""},
        {{}, "\"\"", ""},
        {{}, "id,name\r\n1,\"A\"\r\n", "id,name\r\n1,\"A\"\r\n\n"},
        {{}, "\"a,b\"", "\"a,b\"\n"},
        {{}, "YQ=", "YQ=\n"},
        {{}, "YQ==YQ==", "YQ==YQ==\n"},
        {{"--json", "--columns", "id", "--output", "yaml"}, "id,name\n", "id,name\n\n"},
        {{"--quiet", "--toon"}, Base64(binary), binary},
    };
    for (const auto& c : cases) {
        Session session;
        session.service.On("GET", "/v1/Exports/Customers", FakeResponse::Json(c.response));
        std::vector<std::string> args = {"export", "customers"};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        RunOptions options = session.Options(args);
        options.keepLineEnds = true;  // bytes are compared raw
        const RunResult r = RunKorvane(options);
        const std::string context = testing::PrintToString(c.response);
        EXPECT_EQ(r.exitCode, 0) << context << r.err;
        // Text gets the platform's line end after it.
        const std::string out =
            c.out.ends_with('\n') ? c.out.substr(0, c.out.size() - 1) + WithProgramLineEnds("\n") : c.out;
        // Only the last line break of an expected text was adapted to the platform, as the earlier
        // ones come from the service. A binary case ending in a line break would be adapted by
        // mistake, so none may be added to the table.
        EXPECT_EQ(r.out, out) << context;
        EXPECT_EQ(r.err, "") << context;
    }
}

TEST(ExportCommands, OutSavesTheFileWhole) {
    // The fixed seed produces the same bytes on every run, so a failure can be repeated.
    std::mt19937 random(11);
    // One byte more than a multiple of three, so the encoded body of over four million characters
    // ends in "==" and the padding is tested at that size as well.
    std::string workbook(3 * 1024 * 1024 + 1, '\0');
    for (char& byte : workbook) byte = static_cast<char>(random());
    // Unlike on standard output, text is saved without an added line end, and an empty body still
    // replaces the old file with an empty one.
    struct Case {
        std::string response;
        std::string saved;
    } cases[] = {
        {Quoted(Base64(workbook)), workbook},
        {"id,name\n1,A\n", "id,name\n1,A\n"},
        {"", ""},
    };
    for (const auto& c : cases) {
        Session session;
        session.service.On("GET", "/v1/Exports/SalesInvoices", FakeResponse::Json(c.response));
        session.work.Write("out/report.xlsx", "an older, longer file that must be replaced whole");
        const RunResult r = session.Run({"export", "invoices", "-O", "out/report.xlsx"});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, "Saved to out/report.xlsx\n");
        const std::string saved = ReadFile(session.work.Path() + "/out/report.xlsx");
        EXPECT_EQ(saved.size(), c.saved.size());
        // EXPECT_TRUE keeps a mismatch from printing megabytes of binary data; the size check
        // before it gives the useful hint.
        EXPECT_TRUE(saved == c.saved);
        std::size_t files = 0;
        for ([[maybe_unused]] const auto& entry :
             std::filesystem::directory_iterator(session.work.Path() + "/out"))
            ++files;
        EXPECT_EQ(files, 1u) << "no temporary file is left beside the export";
    }

    Session session;
    session.service.OnAny(FakeResponse::Json(Quoted(Base64("xyz"))));
    // --quiet drops the "Saved to" message but not the file.
    const RunResult quiet = session.Run({"export", "products", "--out", "p.csv", "--quiet"});
    EXPECT_EQ(quiet.exitCode, 0) << quiet.err;
    EXPECT_EQ(quiet.out, "");
    EXPECT_EQ(ReadFile(session.work.Path() + "/p.csv"), "xyz");

    // The folder of the target is not created on demand: the run fails and reports nothing as
    // saved.
    const RunResult missingFolder = session.Run({"export", "products", "--out", "no/such/folder/p.csv"});
    EXPECT_EQ(missingFolder.exitCode, 1);
    EXPECT_EQ(missingFolder.out, "");
    EXPECT_NE(missingFolder.err.find("Unhandled exception: "), std::string::npos) << missingFolder.err;
}

TEST(ExportCommands, ServiceErrorsWriteNothing) {
    struct Case {
        int status;
        int exitCode;
        std::string code;
    } cases[] = {{404, 3, "not_found"}, {400, 1, "validation_error"}, {401, 4, "unauthorized"}};
    for (const auto& c : cases) {
        Session session;
        session.service.OnAny(FakeResponse::Json(R"({"message":"no"})", c.status));
        const RunResult r = session.Run({"export", "bank-transactions", "--out", "b.csv"});
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        EXPECT_NE(r.err.find("\"code\":\"" + c.code + "\""), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
        // The error body must not end up in the file the user named for the export.
        EXPECT_FALSE(std::filesystem::exists(session.work.Path() + "/b.csv"));
    }
}

// Covers both ways to the screen: the products body is plain text holding an escape sequence, the
// customers body is Base64 that decodes to one. On a terminal both are escaped, whereas redirected
// output gets the decoded bytes raw.
TEST(ExportCommands, ControlsFromTheServiceNeverReachATerminalRaw) {
    FakeService service;
    service.On("GET", "/v1/Exports/Products", FakeResponse::Json("a\x1B]0;title\x07,b\n"));
    service.On("GET", "/v1/Exports/Customers", FakeResponse::Json(Base64("\x1B[2Jx")));
    for (const std::string type : {"products", "customers"}) {
        RunOptions options;
        options.args = {"export", type, "--endpoint", service.BaseUrl()};
        options.env = {{"KORVANE_CLI_API_KEY", Session::Key}};
        options.terminal = true;
        const RunResult r = RunKorvane(options);
        EXPECT_EQ(r.exitCode, 0) << type << r.out;
        EXPECT_EQ(r.out.find('\x1B'), std::string::npos) << type << r.out;
        // The escape character has to appear as a visible "\e"; silently dropping it would pass
        // the check above but fail here.
        EXPECT_NE(r.out.find("\\e"), std::string::npos) << type << r.out;
    }
}
