/*
 * Runs the korvane program and checks what its schema, commands and completion commands print, how
 * they fail, and which libraries they load. The output of 'commands --json' is parsed once and
 * then serves as shared reference data: helpers look up items and options in it, a schema test
 * follows its requestBody texts to their entries, and the completion test builds the expected
 * scripts from its top-level names. Failures are read from stderr and told apart by exit code. The
 * tests need no order among themselves, because whichever asks first fetches the shared listing.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "FakeService.h"
#include "Korvane.Cli/json/Json.h"
#include "RunKorvane.h"

using namespace Korvane::Tests;
using Korvane::Cli::Json::Value;
namespace Json = Korvane::Cli::Json;

namespace {

// Splits at each single space and keeps empty words, so two spaces in a row or a trailing space
// give an empty string in the result. For "a b" the first pass takes [0, 1), the second [2, 3),
// and start then becomes 4, which is past the size of 3 and ends the loop.
std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    std::size_t start = 0;
    // The comparison is <= so that the text after a final space still counts as a word; "a " gives
    // "a" and an empty word.
    while (start <= text.size()) {
        // Without a further space find returns npos, the largest size_t, and min turns that into
        // the end of the text. This also keeps end + 1 below from wrapping round to 0, which would
        // loop forever.
        const std::size_t end = std::min(text.find(' ', start), text.size());
        words.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return words;
}

// Takes args by value, so the caller's vector stays unchanged and calls can be nested to build a
// command line from several parts.
std::vector<std::string> Plus(std::vector<std::string> args, const std::vector<std::string>& more) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// The program runs on the first call only, and later calls return the same parsed value. It lives
// until the process ends, so the pointers and references that Item, Entry and the tests take into
// it stay valid across tests.
const Value& Listing() {
    static const Value listing = [] {
        const RunResult r = RunKorvane({"commands", "--json"});
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot
        // be used in a lambda that returns one.
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return Json::Parse(r.out);
    }();
    return listing;
}

// Matches the full path exactly, so "customer" finds the group itself and not "customer create".
// The result points into the shared listing and is null when no item has that path.
const Value* Item(const std::string& path) {
    for (const Value& item : Listing().Find("items")->Items()) {
        if (item.Find("path")->Text() == path) return &item;
    }
    return nullptr;
}

// Null has two meanings here: the item has no such list, or the list has no entry of that name.
// The result points into item, so item must outlive it.
const Value* Entry(const Value& item, std::string_view list, std::string_view name) {
    if (const Value* entries = item.Find(list)) {
        for (const Value& entry : entries->Items()) {
            if (entry.Find("name")->Text() == name) return &entry;
        }
    }
    return nullptr;
}

// A path without a space is a top-level command or group, since subcommands are listed as
// "customer create". Names keep the order of the listing, which the completion scripts are
// expected to follow.
std::vector<std::string> TopLevelCommands() {
    std::vector<std::string> names;
    for (const Value& item : Listing().Find("items")->Items()) {
        const std::string& path = item.Find("path")->Text();
        if (path.find(' ') == std::string::npos) names.push_back(path);
    }
    return names;
}

// Turns a value into one line of JSON, so that a single comparison with a literal also pins the
// order of the members and shows up extra ones.
std::string Compact(const Value& value) {
    return Json::ToCompact(value);
}

}  // namespace

// ---- schema ----

TEST(SchemaCommand, ListsEveryEntryAndNarrowsToTheColumnsAsked) {
    const RunResult list = RunKorvane({"schema", "--json"});
    ASSERT_EQ(list.exitCode, 0) << list.err;
    const Value listed = Json::Parse(list.out);
    const std::vector<Value>& items = listed.Find("items")->Items();
    // Has to be fatal: front() and back() below are undefined on an empty vector. Adding a schema
    // entry means raising this count.
    ASSERT_EQ(items.size(), 21u);
    EXPECT_EQ(Compact(items.front()),
              R"({"command":"customer create","method":"POST","path":"/v1/Customers"})");
    EXPECT_EQ(Compact(items.back()), R"({"command":"webhook create","method":"POST","path":"/v1/Webhooks"})");

    const RunResult narrowed = RunKorvane({"schema", "--columns", "command", "--md"});
    EXPECT_EQ(narrowed.exitCode, 0);
    // Cuts the table just before its second data row, leaving the header, the separator and the
    // first row. If "customer update" is not the next row, the cut falls elsewhere and the
    // comparison fails.
    EXPECT_EQ(narrowed.out.substr(0, narrowed.out.find("| customer update")),
              "| Command |\n| --- |\n| customer create |\n");

    // A blank entity lists too, whatever follows it.
    EXPECT_EQ(RunKorvane({"schema", " ", "create", "--json"}).out, list.out);
}

// The words after "schema" form one key, whether the shell passed them as one argument or several.
// The lookup ignores case, but the reply repeats the words as typed: "INVOICE Create" comes back
// with its capitals, while the path is the one documented for invoices.
TEST(SchemaCommand, FindsAnEntryByItsWordsInAnyCaseAndQuoting) {
    struct Case {
        std::vector<std::string> args;
        std::string command;
        std::string path;
    };
    const std::vector<Case> cases = {
        {{"INVOICE", "Create"}, "INVOICE Create", "/v1/SaleInvoices"},
        {{"product", "family", "create"}, "product family create", "/v1/ProductFamilies"},
        {{"product family", "create"}, "product family create", "/v1/ProductFamilies"},
        {{"product family create"}, "product family create", "/v1/ProductFamilies"},
        {{"credit", "mark-refunded"}, "credit mark-refunded", "/v1/SaleCredits/MarkAsRefunded"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        // The inner Plus puts "schema" in front and the outer one adds the format, giving for
        // instance: schema product family create --json.
        const RunResult r = RunKorvane(Plus(Plus({"schema"}, c.args), {"--json"}));
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const Value detail = Json::Parse(r.out);
        EXPECT_EQ(detail.Find("command")->Text(), c.command);
        EXPECT_EQ(detail.Find("path")->Text(), c.path);
    }
}

TEST(SchemaCommand, DetailNestsTheExampleWithItsNumbersAsWritten) {
    const RunResult receipt = RunKorvane({"schema", "receipt", "create", "--output", "json"});
    ASSERT_EQ(receipt.exitCode, 0) << receipt.err;
    // Searches the raw output instead of a parsed value, because the point is the spelling of the
    // number: 180.00 must not come out as 180 or 180.0. The spaces in the literal also pin the
    // indentation of the nested example.
    EXPECT_NE(receipt.out.find("  \"example\": {\n    \"amount\": 180.00,\n"), std::string::npos)
        << receipt.out;
    EXPECT_NE(receipt.out.find("\"amount\": 180.00,\n        \"type\": \"Invoice\""), std::string::npos);

    // Members in order; "notes" only where the entry has notes.
    const Value update = Json::Parse(RunKorvane({"schema", "customer", "update", "--json"}).out);
    std::vector<std::string> names;
    for (const auto& member : update.Members()) names.push_back(member.first);
    // The exact list shows that "notes" is left out altogether for an entry without notes, not
    // printed as null or as an empty text.
    EXPECT_EQ(names, (std::vector<std::string>{"command", "method", "path", "required", "example"}));
    // An entry with no required fields still has the member, as an empty array, so a reader of the
    // JSON need not test for its absence.
    EXPECT_EQ(Compact(*update.Find("required")), "[]");
    EXPECT_TRUE(update.Find("example")->IsObject());

    const Value invoiceUpdate = Json::Parse(RunKorvane({"schema", "invoice", "update", "--json"}).out);
    EXPECT_EQ(invoiceUpdate.Find("notes")->Text(),
              "Only draft invoices can be updated. Same body shape as create.");
    const Value product = Json::Parse(RunKorvane({"schema", "product", "create", "--json"}).out);
    EXPECT_EQ(product.Find("notes")->Text(),
              "type: Product | Service | Text. VAT is a nested object {\"id\":<vatId>} \u2014 get ids from "
              "'korvane vats'. Not 'vatId', not 'price'.");
}

// A key must match an entry as a whole. "invoice" is only the start of one and "invoice create
// now" runs past one, so both are refused. A blank last word is dropped from the key, as the
// message for {"invoice", " "} shows.
TEST(SchemaCommand, UnknownKeyIsNotFoundWithExitCode3) {
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"invoice"}, "invoice"},
        {{"invoice", "delete"}, "invoice delete"},
        {{"invoice", "create", "now"}, "invoice create now"},
        {{"invoice", " "}, "invoice"},
    };
    for (const auto& [args, key] : cases) {
        SCOPED_TRACE(key);
        const RunResult r = RunKorvane(Plus({"schema"}, args));
        // The same exit code and "not_found" code as for a 404 from the service, but the report
        // has no statusCode, since no HTTP answer lies behind it.
        EXPECT_EQ(r.exitCode, 3);
        EXPECT_EQ(r.out, "");
        const Value report = Json::Parse(r.err);
        EXPECT_EQ(report.Find("code")->Text(), "not_found");
        EXPECT_EQ(report.Find("message")->Text(), "No schema documented for '" + key + "'.");
        EXPECT_EQ(report.Find("hint")->Text(),
                  "Run 'korvane schema' to list documented request-body shapes.");
        EXPECT_EQ(report.Find("statusCode"), nullptr);
    }
}

// Every pointer to the schema command that the program prints must lead to an entry: the
// listing's requestBody texts, and the hints of the commands they belong to.
TEST(SchemaCommand, EveryRequestBodyAndHintNamingItFindsItsEntry) {
    // A set, because several commands may name the same entry and one lookup for each distinct
    // text is enough.
    std::set<std::string> pointers;
    for (const Value& item : Listing().Find("items")->Items()) {
        const Value* requestBody = item.Find("requestBody");
        if (!requestBody) continue;
        pointers.insert(requestBody->Text());

        // The command run without a body, with a key and a service that is not there.
        std::vector<std::string> args = Words(item.Find("path")->Text());
        // Each required argument gets the value "1", so that the parser accepts the command line
        // and the command gets as far as noticing that its body is missing. Optional arguments are
        // left out.
        if (const Value* arguments = item.Find("arguments"))
            for (const Value& argument : arguments->Items())
                if (argument.Find("required")->AsBool()) args.push_back("1");
        RunOptions options;
        options.args = Plus(args, {"--api-key", "k", "--endpoint",
                                   "http://127.0.0.1:" + std::to_string(ClosedPort()), "--no-color"});
        // Gives the command an immediate end of file, so that one which reads its standard input
        // cannot wait for it.
        options.stdinPath = "/dev/null";
        const RunResult r = RunKorvane(options);
        // One error text can hold several pointers, so the search goes on from just behind the
        // start of the last match.
        for (std::size_t at = r.err.find("korvane schema "); at != std::string::npos;
             at = r.err.find("korvane schema ", at + 1)) {
            // The pointer ends at the quote around it, or at the backslash that escapes such a
            // quote inside a JSON string. With none of these after it, substr takes the rest of
            // the text.
            const std::size_t end = r.err.find_first_of("'\"\\", at);
            pointers.insert(r.err.substr(at, end - at));
        }
    }
    // With nothing collected the loop below would have nothing to check and the test would pass
    // without proving anything.
    ASSERT_FALSE(pointers.empty());
    for (const std::string& pointer : pointers) {
        SCOPED_TRACE(pointer);
        if (pointer.find('<') != std::string::npos) continue;  // a placeholder for the user to fill
        const std::vector<std::string> words = Words(pointer);
        // The first word is the program's own name and is dropped: "korvane schema invoice create"
        // runs as schema invoice create --json.
        const RunResult r = RunKorvane(Plus({words.begin() + 1, words.end()}, {"--json"}));
        ASSERT_EQ(r.exitCode, 0) << r.err;
        // The exit code above shows that the entry exists; this shows that the words reached the
        // command complete and that no stray text was collected with them.
        EXPECT_EQ("korvane schema " + Json::Parse(r.out).Find("command")->Text(), pointer);
    }
}

// ---- commands ----

TEST(CommandsCommand, TableShowsPathAndDescriptionOfEveryCommand) {
    const std::size_t commands = Listing().Find("items")->Items().size();
    // Counts newlines, so it equals the number of table rows only while no cell contains a line
    // break.
    const auto rows = [](const std::string& text) {
        return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    };
    const RunResult md = RunKorvane({"commands", "--md"});
    EXPECT_EQ(md.exitCode, 0);
    EXPECT_EQ(md.out.substr(0, md.out.find('\n')), "| Path | Description |");
    // One row for each item, groups included, plus the header and the separator line.
    EXPECT_EQ(rows(md.out), commands + 2);
    // Paths are listed without the program's name in front; a row starting with "korvane" would
    // mean the root command had slipped in.
    EXPECT_EQ(md.out.find("| korvane"), std::string::npos);

    const RunResult paths = RunKorvane({"commands", "--columns", "path", "--md"});
    EXPECT_EQ(paths.out.substr(0, paths.out.find('\n')), "| Path |");
    EXPECT_EQ(rows(paths.out), commands + 2);
}

TEST(CommandsCommand, JsonDescribesGlobalOptionsGroupsArgumentsAndAllowedValues) {
    const RunResult r = RunKorvane({"commands", "--output", "json"});
    ASSERT_EQ(r.exitCode, 0);
    // rfind with position 0 can match only at the very start, which makes this a prefix test: the
    // global options come before the items.
    EXPECT_EQ(r.out.rfind("{\n  \"globalOptions\": [\n", 0), 0u) << r.out.substr(0, 80);

    const std::vector<Value>& globals = Listing().Find("globalOptions")->Items();
    ASSERT_EQ(globals.size(), 19u);
    EXPECT_EQ(
        Compact(globals.front()),
        R"({"name":"--version","type":"bool","required":false,"description":"Show version information"})");
    EXPECT_EQ(globals.back().Find("name")->Text(), "--profile");
    // The index is within range because the fatal check above fixed the size. It also pins the
    // position of --output in the list.
    const Value& output = globals[3];
    EXPECT_EQ(output.Find("name")->Text(), "--output");
    EXPECT_EQ(Compact(*output.Find("aliases")), R"(["-o"])");
    EXPECT_EQ(
        Compact(*output.Find("allowedValues")),
        R"(["table","json","compact-json","colored-json","yaml","markdown","csv-eu","csv-us","tsv","toon"])");

    const Value* customer = Item("customer");
    ASSERT_NE(customer, nullptr);
    // The whole object is compared, so a group is shown to carry no options, arguments or
    // requestBody members of its own.
    EXPECT_EQ(Compact(*customer), R"({"path":"customer","description":"Manage customers","group":true})");
    EXPECT_EQ(Item("customer create")->Find("requestBody")->Text(), "korvane schema customer create");
    EXPECT_EQ(Compact(*Entry(*Item("customer create"), "options", "--type")->Find("allowedValues")),
              R"(["Business","Consumer","Government"])");
    // Commands that take no documented body lack the member, which is what the schema test above
    // relies on when it skips items.
    EXPECT_EQ(Item("customer list")->Find("requestBody"), nullptr);
    EXPECT_EQ(Item("invoice create")->Find("requestBody")->Text(), "korvane schema invoice create");
    EXPECT_EQ(Item("product family create")->Find("requestBody")->Text(),
              "korvane schema product family create");

    EXPECT_EQ(Compact(*Item("config")),
              R"({"path":"config","description":"Manage CLI configuration profiles","group":true})");
    const Value& configCreate = *Item("config create");
    EXPECT_EQ(Compact(*configCreate.Find("arguments")),
              R"([{"name":"profile","type":"string","required":false}])");
    EXPECT_NE(Entry(configCreate, "options", "--default-output"), nullptr);
    // A name ending in "create" is not enough to get a requestBody.
    EXPECT_EQ(configCreate.Find("requestBody"), nullptr);
    // A command without arguments or options of its own has neither member, and "group" appears
    // only on groups.
    EXPECT_EQ(Compact(*Item("about")),
              R"({"path":"about","description":"Display version, website and copyright"})");

    EXPECT_EQ(
        Compact(*Item("completion")->Find("arguments")),
        R"([{"name":"shell","type":"string","required":true,"description":"Shell type: bash, zsh, fish, )"
        R"(pwsh","allowedValues":["bash","zsh","fish","pwsh"]}])");
    // Both arguments have to be optional, since a bare "schema" is the call that lists the
    // entries.
    for (const char* name : {"entity", "operation"})
        EXPECT_FALSE(Entry(*Item("schema"), "arguments", name)->Find("required")->AsBool()) << name;
    // The delimiter x is needed because the description ends in a closing parenthesis directly
    // before a quote, which would end a plain raw string too early.
    EXPECT_EQ(Compact(*Item("commands")),
              R"x({"path":"commands","description":"List every command with its options and types, as data )x"
              R"x((use --toon or --json)"})x");
}

// Accepted names are recorded for seven option and argument objects, wherever they are attached.
TEST(CommandsCommand, AllowedValuesBelongToExactlyTheRecordedObjects) {
    // The key joins name, description and values. An option attached to several commands therefore
    // counts once, while the two --type options for customers and products stay apart by their
    // descriptions.
    std::set<std::string> found;
    const auto collect = [&found](const Value& entries) {
        for (const Value& entry : entries.Items()) {
            if (const Value* values = entry.Find("allowedValues"))
                found.insert(entry.Find("name")->Text() + " " + entry.Find("description")->Text() + " " +
                             Compact(*values));
        }
    };
    collect(*Listing().Find("globalOptions"));
    for (const Value& item : Listing().Find("items")->Items()) {
        for (const char* list : {"arguments", "options"}) {
            if (const Value* entries = item.Find(list)) collect(*entries);
        }
    }
    const std::set<std::string> expected = {
        R"(--output Output format: table (default), json, compact-json, colored-json, yaml, markdown, csv-eu, )"
        R"(csv-us, tsv, toon ["table","json","compact-json","colored-json","yaml","markdown","csv-eu","csv-us",)"
        R"("tsv","toon"])",
        R"(--type Customer type: Business, Consumer, Government ["Business","Consumer","Government"])",
        R"(--payment-method Default payment method: Transfer, Order, Check, Cash, Card, Bill, Usec, Other )"
        R"(["Transfer","Order","Check","Cash","Card","Bill","Usec","Other"])",
        R"(--type Product type: Product, Service, Text ["Product","Service","Text"])",
        R"(--format File format: Excel, EuropeanCsv, AmericanCsv, Tsv, Json, Markdown (default: AmericanCsv) )"
        R"(["Excel","EuropeanCsv","AmericanCsv","Tsv","Json","Markdown"])",
        R"(--sheets Sheets to include: Summary (default), Detail, Analysis, All ["Summary","Detail","Analysis","All"])",
        R"(shell Shell type: bash, zsh, fish, pwsh ["bash","zsh","fish","pwsh"])",
    };
    // Comparing whole sets catches both directions: a recorded object that lost its values, and
    // one that gained them, such as the --type of another command.
    EXPECT_EQ(found, expected);
}

// ---- completion ----

namespace {

// Wraps each name in before and after and puts separator between the pieces. The names a and b
// with quotes around them and ", " between give 'a', 'b'. The separator is added once the text is
// no longer empty, so the first piece must not be empty.
std::string Joined(const std::vector<std::string>& names, const std::string& before, const std::string& after,
                   const std::string& separator) {
    std::string text;
    for (const std::string& name : names) text += (text.empty() ? "" : separator) + before + name + after;
    return text;
}

// Ends each line with a newline, the last one included, so the results can be joined directly with
// further text.
std::string Lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// Builds the script from the names in the listing, so a new top-level command changes the
// expectation by itself. The options in the scripts are fixed text and have to be edited here by
// hand. The shell name must be in lower case; anything but bash, zsh and fish gets the PowerShell
// script.
std::string ExpectedScript(const std::string& shell) {
    const std::vector<std::string> names = TopLevelCommands();
    if (shell == "bash")
        return Lines(
            {"# korvane bash completion", "_korvane_completion() {", "  local cur prev words cword",
             "  _init_completion || return", "  local commands=\"" + Joined(names, "", "", " ") + "\"",
             "  if [[ ${cword} -eq 1 ]]; then", "    COMPREPLY=($(compgen -W \"$commands\" -- \"$cur\"))",
             "  else",
             "    COMPREPLY=($(compgen -W \"--api-key --endpoint --output --columns --verbose --no-color "
             "--quiet --yes --limit --page --page-size --all-pages --file\" -- \"$cur\"))",
             "  fi", "}", "complete -F _korvane_completion korvane"});
    // Here each name takes a line of its own. The newline is part of the text after the name, so
    // the separator stays empty.
    if (shell == "zsh")
        return Lines({"#compdef korvane", "_korvane() {", "  local -a commands", "  commands=("}) +
               Joined(names, "    '", "'\n", "") +
               Lines({"  )", "  _arguments '1: :->command' '*: :->args'", "  case $state in",
                      "    command) _describe 'command' commands ;;", "    args) _files ;;", "  esac", "}",
                      "_korvane"});
    if (shell == "fish")
        return "# korvane fish completion\n" +
               Joined(names, "complete -c korvane -f -n '__fish_use_subcommand' -a '", "'\n", "") +
               Lines({"complete -c korvane -l api-key -d 'Korvane API key'",
                      "complete -c korvane -l endpoint -d 'API endpoint'",
                      "complete -c korvane -l output -s o -d 'Output format'",
                      "complete -c korvane -l columns -d 'Columns (pipe-separated dot-paths)'",
                      "complete -c korvane -l verbose -d 'Show HTTP request/response'",
                      "complete -c korvane -l no-color -d 'Disable ANSI colors'",
                      "complete -c korvane -l quiet -s q -d 'Suppress output'",
                      "complete -c korvane -l yes -s y -d 'Skip confirmation'",
                      "complete -c korvane -l limit -d 'Limit results'",
                      "complete -c korvane -l all-pages -d 'Fetch all pages'",
                      "complete -c korvane -l file -s f -d 'Input file'"});
    return Lines({"# korvane PowerShell completion",
                  "Register-ArgumentCompleter -Native -CommandName korvane -ScriptBlock {",
                  "  param($wordToComplete, $commandAst, $cursorPosition)",
                  "  $commands = @(" + Joined(names, "'", "'", ", ") + ")",
                  "  $commands | Where-Object { $_ -like \"$wordToComplete*\" } | ForEach-Object {",
                  "    [System.Management.Automation.CompletionResult]::new($_, $_, 'ParameterValue', $_)",
                  "  }", "}"});
}

}  // namespace

TEST(CompletionCommand, PrintsEachShellsScriptWithTheTopLevelCommands) {
    // Spells the names out once. The scripts below are built from the same listing, so without
    // this literal a command lost from both would go unnoticed.
    EXPECT_EQ(Joined(TopLevelCommands(), "", "", " "),
              "about version config completion commands schema hello customer supplier product invoice quote "
              "credit receipt contact colleague webhook export stats vats units classifications settings");
    // Shell names are accepted in any case. Output formats, --no-color and even --quiet must leave
    // the script as it is, because a shell is going to run it.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"bash"}, "bash"},
        {{"BASH"}, "bash"},
        {{"zsh", "--quiet", "--output", "json"}, "zsh"},
        {{"Fish", "--no-color"}, "fish"},
        {{"pwsh", "--toon"}, "pwsh"},
    };
    for (const auto& [args, shell] : cases) {
        SCOPED_TRACE(testing::PrintToString(args));
        const RunResult r = RunKorvane(Plus({"completion"}, args));
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.out, ExpectedScript(shell));
        EXPECT_EQ(r.err, "");
    }
}

// The two failures come from different places. A value that is no shell name is refused by the
// command's own check with exit code 2 and a JSON report; a missing argument is refused by the
// parser with exit code 1. Unlike case, surrounding spaces are not forgiven: "bash " fails.
TEST(CompletionCommand, MissingOrUnknownShellPrintsNoScript) {
    for (const char* shell : {"sh", "", "bash "}) {
        SCOPED_TRACE(shell);
        const RunResult r = RunKorvane({"completion", shell});
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(
            r.err,
            R"({"error":true,"code":"usage_error","message":"Shell must be one of: bash, zsh, fish, pwsh"})"
            "\n");
    }
    const RunResult missing = RunKorvane({"completion"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.err.find("Required argument 'shell' missing for command: 'completion'."),
              std::string::npos);
}

// ---- start-up ----

// Commands that need no service start like --version: no HTTP or secret-store library is loaded.
TEST(IntrospectionStartup, LoadsNeitherLibcurlNorLibsecret) {
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"schema"}, {"schema", "invoice", "create"}, {"commands", "--json"}, {"completion", "bash"}}) {
        SCOPED_TRACE(testing::PrintToString(args));
        RunOptions options;
        options.args = args;
        // Makes the dynamic loader of glibc write the libraries it searches for and initialises to
        // stderr, which is where the checks below look for them.
        options.env["LD_DEBUG"] = "libs";
        const RunResult r = RunKorvane(options);
        EXPECT_EQ(r.exitCode, 0);
        // Must come before the two checks for absence: without a trace, stderr would name no
        // library and they would pass for nothing.
        ASSERT_NE(r.err.find("calling init"), std::string::npos) << "the loader's trace is missing";
        EXPECT_EQ(r.err.find("libcurl"), std::string::npos);
        EXPECT_EQ(r.err.find("libsecret"), std::string::npos);
    }
}
