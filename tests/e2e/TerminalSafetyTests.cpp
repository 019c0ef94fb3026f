/*
 * Runs the command-line program against a fake HTTP service that answers with control characters,
 * and checks what reaches a terminal and what reaches a pipe or file. One table of values feeds
 * most tests: it is served both as a customer list and as a single record, so that "list" and
 * "get" meet the same texts. At a terminal the values must come out as visible escapes with no
 * acting byte left; redirected, they must come back unchanged, but for line breaks in Markdown
 * cells. The last two tests set up a service of their own, for those line breaks and for error
 * output.
 */
#include <gtest/gtest.h>

#include "FakeService.h"
#include "Korvane.Cli/actions/KorvaneActionBase.h"
#include "Korvane.Cli/input/ToonReader.h"
#include "Korvane.Cli/json/Json.h"
#include "RunKorvane.h"

using namespace Korvane::Tests;
namespace Json = Korvane::Cli::Json;

namespace {

// Values a hostile service could send, as JSON string texts, and how a terminal must show them.
const struct Hostile {
    std::string json, shown;
    // Members are initialised in order, so this default can copy shown; it must stay declared
    // after it.
    std::string shownInListTable = shown;  // where the list table cuts the cell
} HostileValues[] = {
    {R"(\u001b[2K\rFAKE ROW)", R"(\e[2K\rFAKE ROW)"},
    {R"(\u001b]52;c;cm0gLXJm\u0007)", R"(\e]52;c;cm0gLXJm\u0007)"},
    {R"(\u001b]52;c;cm0=\u001b\\)", R"(\e]52;c;cm0=\e\)"},
    {R"(\u001b]8;;http://x.example\u001b\\go\u001b]8;;\u001b\\)", R"(\e]8;;http://x.example\e\go\e]8;;\e\)"},
    {R"(\u001b]0;title)", R"(\e]0;title)"},
    {R"(up\u001b[3A\u001b[10C)", R"(up\e[3A\e[10C)"},
    {R"(bell\u0007)", R"(bell\u0007)"},
    {R"(\u009b2J)", R"(\u009B2J)"},
    {R"(\u202Etxt.exe)", R"(\u202Etxt.exe)"},
    // 41 units as shown: the list table cuts before the escape, never inside it.
    {std::string(39, 'x') + R"(\u001b)", std::string(39, 'x') + R"(\e)", std::string(39, 'x') + "…"},
};

// One customer per hostile value, in "name", so each row holds one.
std::string HostileList() {
    // The bracket alone gives size 1, so the first row gets no comma before it.
    std::string json = "[";
    for (const Hostile& value : HostileValues) {
        if (json.size() > 1) json += ',';
        // The value goes in as it stands because it is JSON text already; escaping it again would
        // send plain backslashes instead of control characters.
        json += R"({"id":1,"companyName":")" + value.json + R"("})";
    }
    return json + "]";
}

struct HostileService {
    FakeService service;

    HostileService() {
        service.On("GET", "/v1/Customers", FakeResponse::Json(HostileList()));
        // Builds one object with a field per value, f0, f1 and so on, so that a single "get" shows
        // them all.
        std::string record = "{";
        for (std::size_t i = 0; i < std::size(HostileValues); ++i) {
            if (i > 0) record += ',';
            record += "\"f" + std::to_string(i) + "\":\"" + HostileValues[i].json + "\"";
        }
        service.On("GET", "/v1/Customers/1", FakeResponse::Json(record + "}"));
    }

    RunResult Run(std::vector<std::string> args, bool terminal) {
        RunOptions options;
        options.args = std::move(args);
        options.args.insert(options.args.end(), {"--endpoint", service.BaseUrl(), "--no-color"});
        options.env = {{"KORVANE_CLI_API_KEY", "k"}};
        options.terminal = terminal;
        // A fixed width keeps the expected cell texts independent of the window the tests are
        // started from.
        options.terminalColumns = 200;
        return RunKorvane(options);
    }
};

// No byte that a terminal acts on: C0 controls but the line end and TSV's tab, DEL, C1 (encoded as
// C2 80..9F), and the bidirectional controls (E2 80 AA..AE, E2 81 A6..A9).
void ExpectNothingThatActsOnATerminal(const std::string& text, const std::string& context) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Where char is signed, a UTF-8 byte such as E2 would be negative and count as below 0x20.
        // The cast keeps the table's own "…" (E2 80 A6) acceptable: its third byte lies below the
        // AA where the bidirectional range starts.
        const auto byte = static_cast<unsigned char>(text[i]);
        // Past the end the lookahead reads as 0, which matches no range, so a text cut inside a
        // sequence is handled without reading beyond it.
        const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
        const auto third = i + 2 < text.size() ? static_cast<unsigned char>(text[i + 2]) : 0;
        // CR passes here as part of a line end, so the escaping of a CR within a value is checked
        // by the callers' search for its shown text.
        const bool control = (byte < 0x20 && byte != '\n' && byte != '\r' && byte != '\t') || byte == 0x7F;
        const bool c1 = byte == 0xC2 && next >= 0x80 && next <= 0x9F;
        const bool bidi = byte == 0xE2 && ((next == 0x80 && third >= 0xAA && third <= 0xAE) ||
                                           (next == 0x81 && third >= 0xA6 && third <= 0xA9));
        // A fatal assertion leaves only this helper, after the first acting byte; the calling test
        // goes on with its other checks.
        ASSERT_FALSE(control || c1 || bidi) << context << ": byte " << i << "\n" << text;
    }
}

}  // namespace

TEST(TerminalSafety, HumanFormsShowHostileTextAsVisibleEscapes) {
    HostileService hostile;
    const std::vector<std::vector<std::string>> forms = {
        {"customer", "list"},          {"customer", "list", "--md"},         {"customer", "list", "--csv"},
        {"customer", "list", "--tsv"}, {"customer", "list", "-o", "csv-eu"}, {"customer", "get", "1"},
    };
    for (const auto& args : forms) {
        const std::string context = args.back();
        const RunResult r = hostile.Run(args, true);
        ASSERT_EQ(r.exitCode, 0) << context << r.out;
        ExpectNothingThatActsOnATerminal(r.out, context);
        for (const Hostile& value : HostileValues) {
            // Two arguments mean the plain table, the one form here that cuts cells. The last
            // value is 39 letters plus \e, 41 units, so the table shows 39 letters and "…", while
            // CSV or Markdown shows it whole.
            const std::string& shown =
                args.size() == 2 && args[1] == "list" ? value.shownInListTable : value.shown;
            EXPECT_NE(r.out.find(shown), std::string::npos) << context << ": " << shown << "\n" << r.out;
        }
    }
}

TEST(TerminalSafety, YamlAndToonShowBidirectionalControlsAsEscapesAtATerminal) {
    HostileService hostile;
    for (const std::string form : {"--yaml", "--toon"}) {
        for (const std::vector<std::string>& command : {std::vector<std::string>{"customer", "list"},
                                                        std::vector<std::string>{"customer", "get", "1"}}) {
            std::vector<std::string> args = command;
            args.push_back(form);
            const std::string context = command[1] + " " + form;
            const RunResult r = hostile.Run(args, true);
            ASSERT_EQ(r.exitCode, 0) << context << r.out;
            ExpectNothingThatActsOnATerminal(r.out, context);
            // Only the bidirectional value is looked for by its text. For the others it is enough
            // that no acting byte is left, however the format spells them.
            EXPECT_NE(r.out.find(R"(\u202Etxt.exe)"), std::string::npos) << context << "\n" << r.out;
        }
    }
}

TEST(TerminalSafety, DataFormsAndRedirectedTablesKeepTheValuesExact) {
    HostileService hostile;
    // Parsed values are compared, not text, so spacing and the choice of escapes in each format do
    // not matter.
    const Json::Value expected = Json::Parse(HostileList());
    const struct {
        std::vector<std::string> args;
        std::string (*toJson)(std::string_view);
    } documents[] = {
        {{"--json"}, [](std::string_view text) { return std::string(text); }},
        {{"--yaml"}, Korvane::Cli::Actions::KorvaneActionBase::YamlToJson},
        {{"--toon"}, Korvane::Cli::Input::ToonReader::ToJson},
    };
    for (const auto& form : documents) {
        std::vector<std::string> args = {"customer", "list"};
        args.insert(args.end(), form.args.begin(), form.args.end());
        const RunResult r = hostile.Run(args, false);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(Json::Parse(form.toJson(r.out)), expected) << form.args[0] << "\n" << r.out;
    }
    for (const std::string form : {"--md", "--csv", "--tsv"}) {
        const RunResult r = hostile.Run({"customer", "list", form, "--columns", "companyName"}, false);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        for (const Json::Value& item : expected.Items()) {
            std::string value = item.Find("companyName")->Text();
            // Markdown writes a line break as the one its cells keep.
            if (form == "--md")
                for (std::size_t cr; (cr = value.find('\r')) != std::string::npos;)
                    value.replace(cr, 1, "<br>");
            // A substring search also holds when the format puts quotes around a cell, since no
            // value contains a quote that would have to be doubled.
            EXPECT_NE(r.out.find(value), std::string::npos) << form << "\n" << r.out;
        }
    }
}

TEST(TerminalSafety, MarkdownRowsStayOneLineEachInAFileOrPipe) {
    FakeService service;
    service.On(
        "GET", "/v1/Customers",
        FakeResponse::Json(R"([{"id":1,"companyName":"two\nlines"},{"id":2,"companyName":"crlf\r\nend"},)"
                           R"({"id":3,"companyName":"lone\rcr"}])"));
    RunOptions options;
    options.args = {"customer",       "list",       "--md",           "--columns",
                    "id|companyName", "--endpoint", service.BaseUrl()};
    options.env = {{"KORVANE_CLI_API_KEY", "k"}};
    // Line ends are compared as written, so a CR left over from "crlf\r\nend" would show; CR LF
    // must become one <br>, not two.
    options.keepLineEnds = true;
    const RunResult r = RunKorvane(options);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, WithProgramLineEnds("| Id | Company Name |\n| --- | --- |\n| 1 | two<br>lines |\n"
                                         "| 2 | crlf<br>end |\n| 3 | lone<br>cr |\n"));
}

TEST(TerminalSafety, StandardErrorShowsHostileTextAsVisibleEscapesAtATerminal) {
    FakeService service;
    // The literal is split after \x9B because a hex escape takes in every hex digit that follows,
    // and the "1" would become part of it.
    const std::string page =
        "<html>\x1b[2J\x1b[H<title>\x1b]0;owned\x07</title>\r\n<body>\xC2\x9B"
        "1mDown</body>\n";
    service.On("GET", "/v1/Customers", FakeResponse::Status(500, page).Header("Content-Type", "text/html"));
    TempDir home;
    home.Write(".korvane/cli.yaml", "[bad\x1b]52;c;eA==\x07]\n");
    // The first expected text ends in a real CR: the one in the body's CR LF belongs to a line end
    // and is not spelled out, unlike the ESC and BEL before it.
    const struct {
        std::vector<std::string> args;
        std::vector<std::string> shown;
    } cases[] = {
        // The verbose body log, the report, and the full text of the API error after it.
        {{"customer", "list", "--verbose"},
         {"<html>\\e[2J\\e[H<title>\\e]0;owned\\u0007</title>\r", "\\u009B1mDown",
          "API error 500: <html>\\e[2J"}},
        // A failure message that carries the user's file name.
        {{"customer", "list", "-f", "x\x1b[8m.json"}, {"Cannot read input file: ", "x\\e[8m.json"}},
        // A warning about the profile file.
        {{"customer", "list"}, {"skipping invalid profile name 'bad\\e]52;c;eA==\\u0007'"}},
    };
    for (const auto& c : cases) {
        RunOptions options;
        options.args = c.args;
        options.args.insert(options.args.end(), {"--endpoint", service.BaseUrl(), "--no-color"});
        options.env = {{"KORVANE_CLI_API_KEY", "k"}};
        options.home = home.Path();
        options.terminal = true;
        const RunResult r = RunKorvane(options);
        const std::string context = c.args.back();
        // Each case has to fail: the service answers 500, or the input file does not exist.
        EXPECT_NE(r.exitCode, 0) << context;
        ExpectNothingThatActsOnATerminal(r.out, context);
        for (const std::string& shown : c.shown)
            EXPECT_NE(r.out.find(shown), std::string::npos) << context << ": " << shown << "\n" << r.out;
    }

    // Redirected, the log keeps the body exact, its CR LF too.
    RunOptions redirected;
    redirected.args = {"customer", "list", "--verbose", "--endpoint", service.BaseUrl()};
    redirected.env = {{"KORVANE_CLI_API_KEY", "k"}};
    redirected.keepLineEnds = true;
    EXPECT_NE(RunKorvane(redirected).err.find(page), std::string::npos);
}
