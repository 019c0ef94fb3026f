/*
 * Checks the command line library from words to effects: Parse turns words into a ParseResult,
 * Invoke runs or reports that result, and HelpText formats a command's help. Most tests build a
 * fresh Tree, whose actions record the result they receive, and read values back through the same
 * Option and Argument objects that built it. Invocation tests capture both output streams and
 * compare them with the exit code. Response file tests write real files into a TempDir and name
 * them with a leading "@". The order in which Tree adds things is visible in the expected help
 * texts.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Korvane.Cli/commandline/CommandLine.h"
#include "Korvane.Cli/platform/Console.h"
#include "RunKorvane.h"

using namespace Korvane::Cli::CommandLine;
using Korvane::Cli::Platform::CancellationToken;
using Korvane::Cli::Platform::OperationCanceledException;
using Korvane::Tests::TempDir;

namespace {

// A small tool of its own: global options on the root, a group with leaf commands.
struct Tree {
    // The constructor makes this and the next four options recursive on the root, so they are
    // accepted on every command below it.
    Option output{"--output", "Output format", ValueKind::Text, "-o"};
    Option verbose{"--verbose", "Talk more", ValueKind::Flag};
    Option quiet{"--quiet", "Say less", ValueKind::Flag, "-q"};
    Option yes{"--yes", "Do not ask", ValueKind::Flag, "-y"};
    Option file{"--file", "Input file", ValueKind::Text, "-f"};

    Option limit{"--limit", "Maximum number of items", ValueKind::Integer};
    Option ratio{"--ratio", "A ratio", ValueKind::Double};
    // Unlike a Flag, a Boolean may take a value: "--active false" is false, and "--active" alone
    // is true. For the flag in "--verbose=true" the "true" is reported as a stray word.
    Option active{"--active", "Active status (true/false)", ValueKind::Boolean};
    Option tag{"--tag", "A tag (repeat for more)", ValueKind::TextList};
    Option query{"--query", "Search text", ValueKind::Text};
    // Has the same names as the recursive option "file" above. Results must tell the two apart by
    // object, since the name alone does not decide.
    Option saveTo{"--file", "Output file path", ValueKind::Text, "-f"};

    // The "get" and "download" commands each have an id object of their own, so a test can ask for
    // the value of one particular command.
    Argument getId{"id", "The item's id", ValueKind::Integer, Arity::ExactlyOne};
    Argument downloadId{"id", "The item's id", ValueKind::Integer, Arity::ExactlyOne};
    // The default makes this argument optional although its arity is ExactlyOne: "show" alone
    // yields "default".
    Argument name{"name", "The name", ValueKind::Text, Arity::ExactlyOne, "default"};
    Argument extra{"extra", "", ValueKind::Text, Arity::ZeroOrOne};

    RootCommand root{"tool", "A tool for tests", "1.2.3+abc"};
    // These point at commands that belong to root and are filled in by the constructor. Tests
    // compare them by address with the selected command.
    Command* item = nullptr;
    Command* list = nullptr;
    Command* get = nullptr;
    Command* download = nullptr;
    Command* show = nullptr;

    // What the last action saw.
    std::optional<ParseResult> seen;
    // Read when an action runs, not when it is set up, so a test may change it after the Tree is
    // built.
    int exitCode = 0;

    // Options and commands are listed in help in the order they are added here; changing it
    // changes the expected texts further down.
    Tree() {
        for (const Option* option : {&output, &verbose, &quiet, &yes, &file}) {
            // The list made the pointers const, but the members themselves are not const objects,
            // so casting it away is well defined.
            const_cast<Option*>(option)->SetRecursive(true);
            root.Add(*option);
        }
        // With an action of its own the root can be run without any words. "item" gets none, which
        // is why "item" alone is the error "Required command was not provided."
        root.SetAction(Record());
        item = &root.Add("item", "Manage items");
        list = &item->Add("list", "List items");
        for (const Option* option : {&limit, &ratio, &active, &tag, &query}) list->Add(*option);
        get = &item->Add("get", "Get one item");
        get->Add(getId);
        download = &item->Add("download", "Download one item");
        download->Add(downloadId);
        download->Add(saveTo);
        show = &root.Add("show", "Show a thing");
        show->Add(name);
        show->Add(extra);
        for (Command* command : {list, get, download, show}) command->SetAction(Record());
    }

    // The action holds a pointer to this Tree. A copied or moved Tree would have actions that
    // still write to the old one, so tests keep it where it was built.
    CommandAction Record() {
        return [this](const ParseResult& result, const CancellationToken&) {
            // Copies the result, so that a test can examine it after Invoke has returned.
            seen = result;
            return exitCode;
        };
    }

    ParseResult Parse(std::vector<std::string> args) const {
        // The qualified name is needed: inside Tree a plain Parse would find this member function,
        // not the library's.
        return Korvane::Cli::CommandLine::Parse(root, args);
    }
};

struct Captured {
    int exitCode;
    std::string out, err;
};

// Nothing is flushed here, so Invoke must have flushed its own output by the time it returns;
// otherwise out and err would come back incomplete.
Captured InvokeCaptured(const ParseResult& result) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int exitCode = Invoke(result);
    std::string out = testing::internal::GetCapturedStdout();
    std::string err = testing::internal::GetCapturedStderr();
    return {exitCode, out, err};
}

// Returns a vector of its own, so the errors outlive the temporary in calls such as
// Errors(t.Parse(...)).
std::vector<std::string> Errors(const ParseResult& result) {
    return result.Errors();
}

}  // namespace

// ---- values ----

// The tree keeps its commands in memory of its own: a tree far larger than its first run of
// memory still finds every command, and what the commands' actions hold is released with it.
TEST(CommandLineTree, ALargeTreeFindsEveryCommandAndReleasesWhatItsActionsHold) {
    // The use count shows how many copies of the actions exist, and later whether they were all
    // destroyed.
    const auto held = std::make_shared<int>(0);
    std::vector<std::string> names;
    {
        // Lives only in the inner block, so that the count can be read once more after the tree is
        // gone.
        RootCommand root("tool", "", "1");
        const Option limit("--limit", "", ValueKind::Integer);
        // All names are made before the loop below, because the actions keep references to
        // elements of this vector; growing it later would leave them dangling.
        for (int i = 0; i < 400; ++i) names.push_back("group" + std::to_string(i));
        for (const std::string& group : names) {
            // Gives 800 commands besides the root: 400 groups with one leaf each.
            Command& leaf = root.Add(group, "").Add("leaf", "");
            // Adding the same option twelve times only makes the tree larger. The parse below must
            // still read one value of 7 without an error.
            for (int k = 0; k < 12; ++k) leaf.Add(limit);
            leaf.SetAction([held, &group](const ParseResult&, const CancellationToken&) {
                return static_cast<int>(group.size());
            });
        }
        // The first and the last group were added at opposite ends of the tree's growth, so both
        // early and late commands are looked up.
        for (const std::string& group : {names.front(), names.back()}) {
            const ParseResult result = Parse(root, {group, "leaf", "--limit", "7"});
            EXPECT_EQ(result.Errors(), std::vector<std::string>{}) << group;
            EXPECT_EQ(result.SelectedCommand().Name(), "leaf");
            EXPECT_EQ(result.SelectedCommand().Parent()->Name(), group);
            EXPECT_EQ(result.GetInteger(limit), 7);
        }
        // One copy for each of the 400 actions and the local one: the tree keeps no second copy of
        // an action.
        EXPECT_EQ(held.use_count(), 401);
    }
    // Only the local pointer is left, so destroying the root has run the destructors of the stored
    // actions.
    EXPECT_EQ(held.use_count(), 1);
}

TEST(CommandLineValues, ConvertEachKindInvariantly) {
    Tree t;
    struct Case {
        std::vector<std::string> args;
        std::function<void(const ParseResult&)> check;
    };
    // A value may follow as the next word or after "=" or ":", and only the first separator
    // splits, so "--query=a=b:c" gives "a=b:c". In "--active --active false" the first use has no
    // value because the next word is not a Boolean, so one value is counted and nothing is a
    // duplicate. "-x" can be a value since no option has that name.
    const std::vector<Case> cases = {
        {{"item", "list", "--limit", "42"}, [&](auto& r) { EXPECT_EQ(r.GetInteger(t.limit), 42); }},
        {{"item", "list", "--limit=-7"}, [&](auto& r) { EXPECT_EQ(r.GetInteger(t.limit), -7); }},
        {{"item", "list", "--limit:+5"}, [&](auto& r) { EXPECT_EQ(r.GetInteger(t.limit), 5); }},
        {{"item", "list", "--limit", " 8 "}, [&](auto& r) { EXPECT_EQ(r.GetInteger(t.limit), 8); }},
        {{"item", "list", "--limit", "-2147483648"},
         [&](auto& r) { EXPECT_EQ(r.GetInteger(t.limit), std::numeric_limits<std::int32_t>::min()); }},
        {{"item", "list", "--ratio", "2.5"}, [&](auto& r) { EXPECT_EQ(r.GetDouble(t.ratio), 2.5); }},
        {{"item", "list", "--ratio=-1e3"}, [&](auto& r) { EXPECT_EQ(r.GetDouble(t.ratio), -1000.0); }},
        {{"item", "list", "--ratio", ".5"}, [&](auto& r) { EXPECT_EQ(r.GetDouble(t.ratio), 0.5); }},
        {{"item", "list", "--active"}, [&](auto& r) { EXPECT_EQ(r.GetBoolean(t.active), true); }},
        {{"item", "list", "--active", "false"}, [&](auto& r) { EXPECT_EQ(r.GetBoolean(t.active), false); }},
        {{"item", "list", "--active", "TRUE"}, [&](auto& r) { EXPECT_EQ(r.GetBoolean(t.active), true); }},
        {{"item", "list", "--active=False"}, [&](auto& r) { EXPECT_EQ(r.GetBoolean(t.active), false); }},
        {{"item", "list", "--active", "--active", "false"},
         [&](auto& r) { EXPECT_EQ(r.GetBoolean(t.active), false); }},
        {{"item", "list", "--tag", "a", "--tag=b", "--tag", "a"},
         [&](auto& r) {
             // A list keeps repeated values, in the order they were given.
             EXPECT_EQ(r.GetList(t.tag), (std::vector<std::string>{"a", "b", "a"}));
         }},
        {{"item", "list", "--query", ""}, [&](auto& r) { EXPECT_EQ(r.GetText(t.query), ""); }},
        // A value that looks like a command name is still the value.
        {{"item", "list", "--query", "list"}, [&](auto& r) { EXPECT_EQ(r.GetText(t.query), "list"); }},
        {{"item", "list", "--query", "-x"}, [&](auto& r) { EXPECT_EQ(r.GetText(t.query), "-x"); }},
        {{"item", "list", "--query=a=b:c"}, [&](auto& r) { EXPECT_EQ(r.GetText(t.query), "a=b:c"); }},
        {{"item", "list", "-o:json"}, [&](auto& r) { EXPECT_EQ(r.GetText(t.output), "json"); }},
        {{"item", "list", "-q", "-q", "--verbose"},
         [&](auto& r) { EXPECT_TRUE(r.GetFlag(t.quiet) && r.GetFlag(t.verbose)); }},
        {{"item", "list"},
         [&](auto& r) {
             // An option that was not given has no value at all, which differs from the empty text
             // that "--query" with an empty word yields.
             EXPECT_EQ(r.GetInteger(t.limit), std::nullopt);
             EXPECT_EQ(r.GetDouble(t.ratio), std::nullopt);
             EXPECT_EQ(r.GetBoolean(t.active), std::nullopt);
             EXPECT_EQ(r.GetText(t.query), std::nullopt);
             EXPECT_TRUE(r.GetList(t.tag).empty());
             EXPECT_FALSE(r.GetFlag(t.verbose));
             EXPECT_FALSE(r.WasGiven(t.query));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const ParseResult result = t.Parse(c.args);
        // Holds for each row, so the row's own check only has to look at the value.
        EXPECT_EQ(Errors(result), std::vector<std::string>{});
        EXPECT_EQ(&result.SelectedCommand(), t.list);
        c.check(result);
    }
}

TEST(CommandLineValues, EveryParseErrorMessage) {
    Tree t;
    // Pairs the words with the complete list of errors, in order. 2147483648 is one above the
    // 32-bit maximum, and 1e999 exceeds the range of a double. A repeated option is reported under
    // the spelling used first, so "-o" followed by "--output" names "-o". In "bogus item list"
    // only the first word is an error: the rest is still matched.
    const std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>> cases = {
        {{"item", "list", "--limit", "abc"},
         {"Cannot parse argument 'abc' for option '--limit' as expected type 'System.Int32'."}},
        {{"item", "list", "--limit", "2147483648"},
         {"Cannot parse argument '2147483648' for option '--limit' as expected type 'System.Int32'."}},
        {{"item", "list", "--limit", "1.5"},
         {"Cannot parse argument '1.5' for option '--limit' as expected type 'System.Int32'."}},
        {{"item", "list", "--ratio", "nan"},
         {"Cannot parse argument 'nan' for option '--ratio' as expected type 'System.Double'."}},
        {{"item", "list", "--ratio", "1e999"},
         {"Cannot parse argument '1e999' for option '--ratio' as expected type 'System.Double'."}},
        {{"item", "list", "--limit", "+-5"},
         {"Cannot parse argument '+-5' for option '--limit' as expected type 'System.Int32'."}},
        {{"item", "list", "--ratio", "+-1.5"},
         {"Cannot parse argument '+-1.5' for option '--ratio' as expected type 'System.Double'."}},
        {{"item", "list", "--ratio", "1,5"},
         {"Cannot parse argument '1,5' for option '--ratio' as expected type 'System.Double'."}},
        {{"item", "list", "--active=maybe"},
         {"Cannot parse argument 'maybe' for option '--active' as expected type 'System.Boolean'."}},
        // Not a Boolean, so not the option's value: a stray word.
        {{"item", "list", "--active", "maybe"}, {"Unrecognized command or argument 'maybe'."}},
        {{"item", "get", "x"},
         {"Cannot parse argument 'x' for command 'get' as expected type 'System.Int32'."}},
        {{"item", "get"}, {"Required argument 'id' missing for command: 'get'."}},
        {{"item", "get", "1", "2"}, {"Unrecognized command or argument '2'."}},
        {{"item", "list", "--limit"}, {"Required argument missing for option: '--limit'."}},
        {{"item", "list", "-o"}, {"Required argument missing for option: '-o'."}},
        {{"item", "list", "--query", "--verbose"}, {"Required argument missing for option: '--query'."}},
        {{"item", "list", "--limit", "1", "--limit", "2"},
         {"Option '--limit' expects a single argument but 2 were provided."}},
        {{"-o", "json", "item", "list", "--output", "yaml"},
         {"Option '-o' expects a single argument but 2 were provided."}},
        {{"item", "list", "--active", "true", "--active", "false"},
         {"Option '--active' expects a single argument but 2 were provided."}},
        {{"item"}, {"Required command was not provided."}},
        {{"item", "lst"}, {"Required command was not provided.", "Unrecognized command or argument 'lst'."}},
        {{"bogus", "item", "list"}, {"Unrecognized command or argument 'bogus'."}},
        {{"item", "list", "--json=true"}, {"Unrecognized command or argument '--json=true'."}},
        {{"item", "list", "--verbose=true"}, {"Unrecognized command or argument 'true'."}},
        {{"--version", "item", "list"}, {"--version option cannot be combined with other arguments."}},
        {{"item", "list", "--version"}, {"Unrecognized command or argument '--version'."}},
    };
    for (const auto& [args, expected] : cases) {
        SCOPED_TRACE(testing::PrintToString(args));
        // Compares whole lists, so an additional error fails a row just as a wrong message does.
        EXPECT_EQ(Errors(t.Parse(args)), expected);
    }
}

TEST(CommandLineValues, ArgumentsTakeTheirDefaultOrStayOptional) {
    Tree t;
    ParseResult result = t.Parse({"show"});
    EXPECT_EQ(Errors(result), std::vector<std::string>{});
    EXPECT_EQ(result.GetText(t.name), "default");
    // An optional argument without a default stays empty, while "name" above falls back to its
    // default.
    EXPECT_EQ(result.GetText(t.extra), std::nullopt);

    // Words fill the arguments in the order they were added to the command.
    result = t.Parse({"show", "mine", "more"});
    EXPECT_EQ(result.GetText(t.name), "mine");
    EXPECT_EQ(result.GetText(t.extra), "more");

    // "-5" is no option of this tree, so it is passed on to the id as a negative number.
    result = t.Parse({"item", "get", "-5"});
    EXPECT_EQ(Errors(result), std::vector<std::string>{});
    EXPECT_EQ(result.GetInteger(t.getId), -5);
}

// The order of the two Add calls decides who gets which word: for "say a b c", first takes "a" and
// rest takes "b" and "c". The last row shows that an empty word and a word with a space each stay
// one value.
TEST(CommandLineValues, ZeroOrMoreArgumentTakesEveryWordLeft) {
    RootCommand root("tool", "", "1");
    const Argument first("first", "", ValueKind::Text, Arity::ZeroOrOne);
    const Argument rest("rest", "", ValueKind::Text, Arity::ZeroOrMore);
    Command& say = root.Add("say", "Say words");
    say.Add(first);
    say.Add(rest);
    say.SetAction([](const ParseResult&, const CancellationToken&) { return 0; });

    struct Case {
        std::vector<std::string> args;
        std::optional<std::string> first;
        std::vector<std::string> rest;
    };
    const std::vector<Case> cases = {
        {{"say"}, std::nullopt, {}},
        {{"say", "a"}, "a", {}},
        {{"say", "a", "b", "c"}, "a", {"b", "c"}},
        {{"say", "a", "", "c d"}, "a", {"", "c d"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const ParseResult result = Parse(root, c.args);
        EXPECT_EQ(Errors(result), std::vector<std::string>{});
        EXPECT_EQ(result.GetText(first), c.first);
        EXPECT_EQ(result.GetList(rest), c.rest);
    }
    // Brackets mark what may be left out and dots mark what may repeat. Only this part of the help
    // is searched for, so other sections may change freely.
    EXPECT_NE(HelpText(say, std::nullopt).find("Usage:\n  tool say [<first>] [<rest>...] [options]\n"),
              std::string::npos);
}

TEST(CommandLineValues, OneLetterOptionsGroupBehindOneDash) {
    Tree t;
    // Both letters are flags that take no value, so the word reads as "-q -y".
    ParseResult result = t.Parse({"item", "list", "-qy"});
    EXPECT_EQ(Errors(result), std::vector<std::string>{});
    EXPECT_TRUE(result.GetFlag(t.quiet));
    EXPECT_TRUE(result.GetFlag(t.yes));

    // q is a flag, but o takes a value, so what is left of the word, "json", becomes that value
    // and is not read as more letters.
    result = t.Parse({"item", "list", "-qojson"});
    EXPECT_TRUE(result.GetFlag(t.quiet));
    EXPECT_EQ(result.GetText(t.output), "json");

    // Nothing is left after o here, so its value comes from the next word.
    result = t.Parse({"item", "list", "-yo", "yaml"});
    EXPECT_TRUE(result.GetFlag(t.yes));
    EXPECT_EQ(result.GetText(t.output), "yaml");

    // A letter that is no option leaves the whole word unrecognised.
    EXPECT_EQ(Errors(t.Parse({"item", "list", "-qz"})),
              std::vector<std::string>{"Unrecognized command or argument '-qz'."});
    // A negative number is not a group of options.
    result = t.Parse({"item", "get", "-12"});
    EXPECT_EQ(result.GetInteger(t.getId), -12);
}

// The rows place the global options before the command path, after it and between its two names.
// All three must select the same command and give the same values.
TEST(CommandLineValues, RecursiveOptionsCountBeforeAndAfterTheCommandPath) {
    Tree t;
    for (const auto& args :
         std::vector<std::vector<std::string>>{{"--verbose", "-o", "json", "item", "list"},
                                               {"item", "list", "--verbose", "-o", "json"},
                                               {"item", "--verbose", "list", "--output=json"}}) {
        SCOPED_TRACE(testing::PrintToString(args));
        const ParseResult result = t.Parse(args);
        EXPECT_EQ(Errors(result), std::vector<std::string>{});
        EXPECT_EQ(&result.SelectedCommand(), t.list);
        EXPECT_TRUE(result.GetFlag(t.verbose));
        EXPECT_EQ(result.GetText(t.output), "json");
    }
}

// Wherever the name stands on the line, before the command's name included.
TEST(CommandLineValues, ACommandsOwnOptionTakesThePlaceOfAGlobalOneOfTheSameName) {
    Tree t;
    // Which option "-f" means depends on the command selected at the end of the path, so a use
    // before "download" cannot be settled when it is first seen. The last row also hides it in a
    // group: "-qfout.pdf" is "-q" and then "-f" with the value "out.pdf".
    for (const auto& args : std::vector<std::vector<std::string>>{{"item", "download", "3", "-f", "out.pdf"},
                                                                  {"-f", "out.pdf", "item", "download", "3"},
                                                                  {"item", "--file=out.pdf", "download", "3"},
                                                                  {"-qfout.pdf", "item", "download", "3"}}) {
        SCOPED_TRACE(testing::PrintToString(args));
        const ParseResult result = t.Parse(args);
        EXPECT_EQ(Errors(result), std::vector<std::string>{});
        EXPECT_EQ(&result.SelectedCommand(), t.download);
        EXPECT_EQ(result.GetText(t.saveTo), "out.pdf");
        // The value must not be credited to the global option as well.
        EXPECT_FALSE(result.WasGiven(t.file));
    }
    // Both spellings, one before the path and one after, belong to the command's own option, so
    // they add up to two values for it.
    EXPECT_EQ(Errors(t.Parse({"-f", "a.pdf", "item", "download", "3", "--file", "b.pdf"})),
              std::vector<std::string>{"Option '-f' expects a single argument but 2 were provided."});

    // "get" has no "--file" of its own, so here the same name reaches the global option and the
    // one of "download" stays unset.
    const ParseResult elsewhere = t.Parse({"--file", "in.json", "item", "get", "3"});
    EXPECT_EQ(elsewhere.GetText(t.file), "in.json");
    EXPECT_FALSE(elsewhere.WasGiven(t.saveTo));
}

TEST(CommandLineValues, HelpDropsEveryOtherError) {
    Tree t;
    // Each row would be an error without its help word: a missing subcommand, a stray word or a
    // value that is not a number.
    for (const auto& args : std::vector<std::vector<std::string>>{{"item", "--help"},
                                                                  {"item", "-h", "bogus"},
                                                                  {"item", "list", "--limit", "abc", "-?"},
                                                                  {"item", "/?"}}) {
        SCOPED_TRACE(testing::PrintToString(args));
        const ParseResult result = t.Parse(args);
        EXPECT_EQ(Errors(result), std::vector<std::string>{});
        const Captured run = InvokeCaptured(result);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.err, "");
        // The help is that of the command the words reached, so the third row shows "list" and the
        // others show "item".
        EXPECT_EQ(run.out, HelpText(result.SelectedCommand(), std::nullopt));
        // Asking for help must not run an action.
        EXPECT_FALSE(t.seen);
    }
}

// ---- invocation ----

TEST(CommandLineInvoke, RunsTheSelectedActionWithItsExitCode) {
    Tree t;
    t.exitCode = 7;
    const Captured run = InvokeCaptured(t.Parse({"item", "get", "42"}));
    EXPECT_EQ(run.exitCode, 7);
    // Stops here if no action ran, because the next lines read through the optional.
    ASSERT_TRUE(t.seen);
    // The recorded copy still refers to the command in the tree, so comparing addresses works.
    EXPECT_EQ(&t.seen->SelectedCommand(), t.get);
    EXPECT_EQ(t.seen->GetInteger(t.getId), 42);

    // Without this the next checks could pass on what the first run left behind.
    t.seen.reset();
    // No words at all select the root, which has an action and therefore runs.
    EXPECT_EQ(InvokeCaptured(t.Parse({})).exitCode, 7);
    EXPECT_EQ(&t.seen->SelectedCommand(), &t.root);
}

TEST(CommandLineInvoke, VersionAloneOrReportedAsAParseError) {
    Tree t;
    Captured run = InvokeCaptured(t.Parse({"--version"}));
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "1.2.3+abc\n");
    EXPECT_EQ(run.err, "");

    run = InvokeCaptured(t.Parse({"--version", "--verbose"}));
    EXPECT_EQ(run.exitCode, 1);
    // The error goes to standard error with an empty line after it, while the help goes to
    // standard output.
    EXPECT_EQ(run.err, "--version option cannot be combined with other arguments.\n\n");
    EXPECT_EQ(run.out, HelpText(t.root, std::nullopt));
    EXPECT_FALSE(t.seen);

    // A response file that cannot be read is not dropped in favour of the version.
    TempDir dir;
    const std::string missing = dir.Path() + "/missing.rsp";
    // The missing file leaves "--version" as the only real word, yet the error must win: exit code
    // 1 and no version text.
    run = InvokeCaptured(t.Parse({"--version", "@" + missing}));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "Response file not found '" + missing + "'.\n\n");
    EXPECT_EQ(run.out, HelpText(t.root, std::nullopt));
}

TEST(CommandLineInvoke, ParseErrorsSuggestReportAndShowHelp) {
    Tree t;
    // "itme" matches nothing, so the root stays selected and its help is shown. Both words are
    // reported as errors, but a suggestion is made only for "itme".
    const Captured run = InvokeCaptured(t.Parse({"itme", "lsit"}));
    EXPECT_EQ(run.exitCode, 1);
    // Suggestions come before the help on standard output; the errors are kept apart on standard
    // error.
    EXPECT_EQ(run.out, "'itme' was not matched. Did you mean one of the following?\nitem\n" +
                           HelpText(t.root, std::nullopt));
    EXPECT_EQ(run.err,
              "Unrecognized command or argument 'itme'.\n"
              "Unrecognized command or argument 'lsit'.\n\n");
    EXPECT_FALSE(t.seen);

    // "item" was matched, so both the suggestion and the help now come from that group, not from
    // the root.
    const Captured group = InvokeCaptured(t.Parse({"item", "lst"}));
    EXPECT_EQ(group.out, "'lst' was not matched. Did you mean one of the following?\nlist\n" +
                             HelpText(*t.item, std::nullopt));
    EXPECT_EQ(group.err, "Required command was not provided.\nUnrecognized command or argument 'lst'.\n\n");

    // Option names are suggested too. Only the beginning is compared, as the help follows it.
    const Captured option = InvokeCaptured(t.Parse({"item", "list", "--limt", "3"}));
    EXPECT_TRUE(
        option.out.starts_with("'--limt' was not matched. Did you mean one of the following?\n--limit\n"));
}

// "catalogue" begins with all of "cat" but is six edits away, so it is not offered: a common
// prefix only orders names that are equally close. That is also why "cut" precedes "bat" although
// "bat" was added first.
TEST(CommandLineInvoke, SuggestionsKeepOnlyTheClosestAndPreferALongerCommonPrefix) {
    RootCommand root("tool", "", "1");
    for (const char* name : {"bat", "cut", "dog", "catalogue"}) root.Add(name, "");
    root.SetAction([](const ParseResult&, const CancellationToken&) { return 0; });

    // "bat" and "cut" are one edit away, "dog" three: only the closest, "cut" first (it starts like "cat").
    EXPECT_TRUE(
        InvokeCaptured(Parse(root, {"cat"}))
            .out.starts_with("'cat' was not matched. Did you mean one of the following?\ncut\nbat\nUsage:"));
    // Nothing within three edits: no suggestion at all.
    EXPECT_TRUE(InvokeCaptured(Parse(root, {"zzzzzz"})).out.starts_with("Usage:"));
}

// The directive completes the last word and uses the words before it to find the command: after
// "item", "l" gives "list". Nothing is run.
TEST(CommandLineInvoke, SuggestDirectiveListsCompletionsOfTheLastWord) {
    Tree t;
    struct Case {
        std::vector<std::string> args;
        std::string out;
    };
    // Names come out sorted by their characters, long ones before short ones because "-" sorts
    // before "?" and the letters. For "download" the name "--file" appears once although two
    // options carry it, and "--version" is absent because it belongs to the root.
    const std::vector<Case> cases = {
        {{"[suggest]", "item", "l"}, "list\n"},
        {{"[suggest]", "item", "list", "--l"}, "--limit\n"},
        {{"[suggest]", "it"}, "item\n"},
        {{"[suggest]", "--v"}, "--verbose\n--version\n"},
        {{"[suggest]", "item", "download", "1", "-"},
         "--file\n--help\n--output\n--quiet\n--verbose\n--yes\n-?\n-f\n-h\n-o\n-q\n-y\n"},
        {{"[suggest]", "item", "d"}, "download\n"},
        // A help or version option on the line being completed does not take over.
        {{"[suggest]", "item", "--help", "l"}, "list\n"},
        {{"[suggest]", "--version", "it"}, "item\n"},
        {{"[suggest]", "x", "y"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const ParseResult result = t.Parse(c.args);
        // The words before the last may not form a whole command ("item" alone); no error counts.
        EXPECT_EQ(Errors(result), std::vector<std::string>{});
        const Captured run = InvokeCaptured(result);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err, "");
        // Even a line that names a complete command only produces completions.
        EXPECT_FALSE(t.seen);
    }
}

// An exception that leaves an action becomes exit code 1. An ordinary one is reported with its
// type and message, a cancellation without any text.
TEST(CommandLineInvoke, EscapingFailuresEndWithOneAndOnlyUnexpectedOnesAreReported) {
    struct Case {
        std::function<void()> fail;
        std::string err;
    };
    const std::vector<Case> cases = {
        {[] { throw std::invalid_argument("bad endpoint"); },
         "Unhandled exception: std::invalid_argument: bad endpoint\n"},
        {[] { throw OperationCanceledException("The operation was canceled."); }, ""},
    };
    for (const Case& c : cases) {
        Tree t;
        t.list->SetAction([&c](const ParseResult&, const CancellationToken&) -> int {
            // Written before the throw, so the test also shows that Invoke still delivers output
            // when the action fails.
            Korvane::Cli::Platform::Console::Out().Write("partial output\n");
            c.fail();
            // Not reached, since both cases throw, but the lambda has to return an int.
            return 0;
        });
        const Captured run = InvokeCaptured(t.Parse({"item", "list"}));
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(run.out, "partial output\n");
    }
}

// ---- response files ----

TEST(CommandLineResponseFiles, ExpandNestedFilesSkippingCommentsAndKeepingQuotes) {
    Tree t;
    TempDir dir;
    // Quotes keep "two words" together as one token and make "" an empty one. The CR LF must not
    // end up in a value, and the indented comment must not add a third tag.
    const std::string inner =
        dir.Write("inner.rsp", "--tag \"two words\"\r\n  # --tag not-this\n--tag \"\"\n");
    const std::string outer =
        dir.Write("outer.rsp", "\xEF\xBB\xBFitem list\n\n   \n# a comment\n  --limit 3  \n@" + inner + "\n");
    // The words expand to: item list --limit 3 --tag "two words" --tag "" --verbose. The nested
    // file is inserted where its "@" line stands, and the word after the outer file comes last.
    const ParseResult result = t.Parse({"@" + outer, "--verbose"});
    EXPECT_EQ(Errors(result), std::vector<std::string>{});
    EXPECT_EQ(&result.SelectedCommand(), t.list);
    EXPECT_EQ(result.GetInteger(t.limit), 3);
    EXPECT_EQ(result.GetList(t.tag), (std::vector<std::string>{"two words", ""}));
    EXPECT_TRUE(result.GetFlag(t.verbose));
}

TEST(CommandLineResponseFiles, LongChainOfNestedFilesExpandsInOrder) {
    Tree t;
    TempDir dir;
    // Gives 3001 files, each nested in the one before, which stays below the bound of 10000 files.
    // The expansion has to cope with nesting this deep.
    constexpr int depth = 3000;
    for (int level = 0; level < depth; ++level) {
        const std::string next = dir.Path() + "/" + std::to_string(level + 1) + ".rsp";
        // Only the first file has words around the nested one. "item" must come out before the
        // "list" found at the far end of the chain, and "--verbose" is read once the chain has
        // been finished.
        dir.Write(std::to_string(level) + ".rsp",
                  level == 0 ? "item\n@" + next + "\n--verbose\n" : "@" + next + "\n");
    }
    // The innermost file has no line end, so its last token must be taken at the end of the file.
    dir.Write(std::to_string(depth) + ".rsp", "list --limit 7");
    const ParseResult result = t.Parse({"@" + dir.Path() + "/0.rsp"});
    EXPECT_EQ(Errors(result), std::vector<std::string>{});
    EXPECT_EQ(&result.SelectedCommand(), t.list);
    EXPECT_EQ(result.GetInteger(t.limit), 7);
    EXPECT_TRUE(result.GetFlag(t.verbose));
}

TEST(CommandLineResponseFiles, MissingUnreadableAndSelfIncludingFilesAreParseErrors) {
    Tree t;
    TempDir dir;
    const std::string missing = dir.Path() + "/missing.rsp";
    EXPECT_EQ(Errors(t.Parse({"item", "list", "@" + missing})),
              std::vector<std::string>{"Response file not found '" + missing + "'."});

    // A folder exists but cannot be read, so it gets the reading error with the system's reason,
    // not the "not found" message.
    EXPECT_EQ(Errors(t.Parse({"@" + dir.Path()})),
              std::vector<std::string>{"Error reading response file '" + dir.Path() + "': Is a directory"});

    const std::string loop = dir.Path() + "/loop.rsp";
    // The words before the self-reference still count, which is why "list" is selected below
    // although the file is in error.
    dir.Write("loop.rsp", "item list\n@" + loop + "\n");
    const ParseResult result = t.Parse({"@" + loop});
    EXPECT_EQ(Errors(result), std::vector<std::string>{"Error reading response file '" + loop +
                                                       "': the file includes itself"});
    EXPECT_EQ(&result.SelectedCommand(), t.list);
}

// Files that name others many times are cut off at a bound on files, tokens and bytes, with
// one message naming the file at which the expansion stopped.
TEST(CommandLineResponseFiles, FanOutStopsAtItsBound) {
    TempDir dir;
    // Puts a line end after each copy, so every copy is a line of its own in the response file.
    auto repeat = [](const std::string& line, int times) {
        std::string text;
        for (int i = 0; i < times; ++i) text += line + "\n";
        return text;
    };
    // 31 files, each naming the next one twice: 2^30 opens without a bound.
    for (int level = 0; level < 31; ++level)
        dir.Write("fan" + std::to_string(level) + ".rsp",
                  repeat("@" + dir.Path() + "/fan" + std::to_string(level + 1) + ".rsp", 2));
    // Ends the chain with one plain word, so neither a missing file nor a loop is what stops the
    // expansion.
    dir.Write("fan31.rsp", "x\n");
    // Twenty lines of ten words make 200 tokens, in 400 bytes.
    const std::string tokens = dir.Write("tokens.rsp", repeat("a b c d e f g h i j", 20));
    // 5000 copies give exactly 1000000 tokens, which is still allowed; the 5001st goes over. About
    // 5000 files and 2 MB stay well below the other two bounds.
    const std::string manyTokens = dir.Write("many-tokens.rsp", repeat("@" + tokens, 5001));
    // Each line has 1024 characters and a line end, so the file holds 1049600 bytes, a little over
    // 1 MiB. Comments give no tokens, so the token bound cannot be met first.
    const std::string comments = dir.Write("comments.rsp", repeat("# " + std::string(1022, 'c'), 1024));
    // 65 copies come to 68224000 bytes, above the 67108864 of 64 MiB, with very few files opened.
    const std::string manyBytes = dir.Write("many-bytes.rsp", repeat("@" + comments, 65));

    struct Case {
        std::string file;
        std::string failing;
        std::string reason;
    };
    const std::vector<Case> cases{
        {dir.Path() + "/fan0.rsp", dir.Path() + "/fan31.rsp",
         "the response files name more than 10000 files"},
        {manyTokens, tokens, "the response files give more than 1000000 tokens"},
        {manyBytes, comments, "the response files hold more than 64 MiB"},
    };
    for (const Case& c : cases) {
        Tree t;
        // Names the file twice, so a second expansion is asked for after the first has hit the
        // bound. Only the first error is compared.
        const ParseResult result = t.Parse({"@" + c.file, "@" + c.file});
        EXPECT_EQ(Errors(result).front(), "Error reading response file '" + c.failing + "': " + c.reason);
    }
}

// ---- help ----

TEST(CommandLineHelp, SectionsInOrderWithAlignedColumns) {
    Tree t;
    // The command's own option comes first, then help, then the global options in the order they
    // were added. The global "--file" is left out because the command's own one has taken its
    // name. Descriptions begin two spaces after the longest left cell, "-o, --output <output>".
    EXPECT_EQ(HelpText(*t.download, std::nullopt),
              "Description:\n"
              "  Download one item\n"
              "\n"
              "Usage:\n"
              "  tool item download <id> [options]\n"
              "\n"
              "Arguments:\n"
              "  <id>  The item's id\n"
              "\n"
              "Options:\n"
              "  -f, --file <file>      Output file path\n"
              "  -?, -h, --help         Show help and usage information\n"
              "  -o, --output <output>  Output format\n"
              "  --verbose              Talk more\n"
              "  -q, --quiet            Say less\n"
              "  -y, --yes              Do not ask\n"
              "\n");

    // Here nothing replaces the global "--file", so it is listed last. Subcommands are shown with
    // their arguments, and their column is measured apart from the options: "download <id>" sets
    // its width.
    EXPECT_EQ(HelpText(*t.item, std::nullopt),
              "Description:\n"
              "  Manage items\n"
              "\n"
              "Usage:\n"
              "  tool item [command] [options]\n"
              "\n"
              "Options:\n"
              "  -?, -h, --help         Show help and usage information\n"
              "  -o, --output <output>  Output format\n"
              "  --verbose              Talk more\n"
              "  -q, --quiet            Say less\n"
              "  -y, --yes              Do not ask\n"
              "  -f, --file <file>      Input file\n"
              "\n"
              "Commands:\n"
              "  list           List items\n"
              "  get <id>       Get one item\n"
              "  download <id>  Download one item\n"
              "\n");
}

TEST(CommandLineHelp, RootListsHelpAndVersionFirstAndDefaultsAreLabelled) {
    Tree t;
    const std::string root = HelpText(t.root, std::nullopt);
    // The root's usage line offers a command in brackets, as the root can also run without one.
    EXPECT_NE(root.find("Usage:\n  tool [command] [options]\n"), std::string::npos);
    // The version option is listed only for the root, straight after help.
    EXPECT_NE(root.find("Options:\n  -?, -h, --help         Show help and usage information\n"
                        "  --version              Show version information\n"
                        "  -o, --output <output>  Output format\n"),
              std::string::npos);

    const std::string show = HelpText(*t.show, std::nullopt);
    // "name" stands in brackets because its default makes it optional, even with the arity
    // ExactlyOne.
    EXPECT_NE(show.find("Usage:\n  tool show [<name>] [<extra>] [options]\n"), std::string::npos);
    // "extra" has an empty description, and its line must end right after the name, without
    // padding.
    EXPECT_NE(show.find("Arguments:\n  <name>   The name [default: default]\n  <extra>\n\n"),
              std::string::npos);

    // Optional Boolean and list options: no placeholder for a Boolean, one for a list.
    const std::string list = HelpText(*t.list, std::nullopt);
    EXPECT_NE(list.find("  --active               Active status (true/false)\n"), std::string::npos);
    EXPECT_NE(list.find("  --tag <tag>            A tag (repeat for more)\n"), std::string::npos);
}

TEST(CommandLineHelp, WrapsAtTheGivenWidthAndNotWithoutOne) {
    RootCommand root("tool", "One two three four five six seven eight nine ten", "1");
    // The name is longer than a narrow column can hold and contains no space, so it can only be
    // cut in the middle of the word.
    Option longOption("--a-rather-long-option-name", "Words that will not fit on one narrow line at all",
                      ValueKind::Text);
    root.Add(longOption);

    // At width 30 the options use an indent of 2, two columns of 13 and a gap of 2. Text breaks at
    // spaces where it can, and a longer word is cut at the column's width: the 27 characters of
    // the option's name become 13, 13 and 1. In the description, "seven" moves down because it
    // would pass column 30.
    EXPECT_EQ(HelpText(root, 30),
              "Description:\n"
              "  One two three four five six\n"
              "  seven eight nine ten\n"
              "\n"
              "Usage:\n"
              "  tool [options]\n"
              "\n"
              "Options:\n"
              "  -?, -h,        Show help and\n"
              "  --help         usage\n"
              "                 information\n"
              "  --version      Show version\n"
              "                 information\n"
              "  --a-rather-lo  Words that\n"
              "  ng-option-nam  will not fit\n"
              "  e              on one narrow\n"
              "  <a-rather-lon  line at all\n"
              "  g-option-name\n"
              "  >\n"
              "\n");

    // Without a width nothing is wrapped: the left column grows to fit the longest option, and
    // each description stays on one line.
    const std::string unwrapped = HelpText(root, std::nullopt);
    EXPECT_NE(unwrapped.find("  One two three four five six seven eight nine ten\n"), std::string::npos);
    EXPECT_NE(unwrapped.find(
                  "  --a-rather-long-option-name <a-rather-long-option-name>  Words that will not fit on "
                  "one narrow line at all\n"),
              std::string::npos);
}
