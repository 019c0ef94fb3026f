/*
 * Runs the program's "version" and "about" commands and compares their output, exit code and
 * requests with what is expected. The release check is pointed at a local fake service through an
 * environment variable, and ReleaseCheck and CheckLines supply the common options and the expected
 * text. A check that gets no usable answer still succeeds: it prints "unknown", counts as up to
 * date and leaves standard error empty. The other tests cover redirects, colour, control
 * characters in a tag, an interrupt, and the fields that "about" reports on each platform.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include <cctype>
#include <string>
#include <vector>

#include "FakeService.h"
#include "Korvane.Cli/json/Json.h"
#include "ProgramUnderTest.h"
#include "RunKorvane.h"

using namespace Korvane::Tests;
using Korvane::Tests::ProgramUnderTest::HomeShown;
using Korvane::Tests::ProgramUnderTest::IsWindowsBuild;
using Korvane::Tests::ProgramUnderTest::ProfileFileShown;
namespace Json = Korvane::Cli::Json;

namespace {

// Drops build metadata: "1.2.3+abc" gives "1.2.3". Without a plus sign find returns npos, and
// substr then keeps the whole text.
const std::string Version = [] {
    const std::string full = KORVANE_INFORMATIONAL_VERSION;
    return full.substr(0, full.find('+'));
}();
const std::string ReleasePath = "/repos/korvane/cli/releases/latest";

RunOptions ReleaseCheck(const std::string& releaseApi, std::vector<std::string> extra = {}) {
    RunOptions options;
    options.args = {"version", "--check"};
    options.args.insert(options.args.end(), extra.begin(), extra.end());
    // NO_COLOR keeps the output plain, so that it can be compared with CheckLines; the colour test
    // takes it out again.
    options.env = {{"KORVANE_CLI_RELEASE_API_URL", releaseApi}, {"NO_COLOR", "1"}};
    options.timeoutSeconds = 20;
    return options;
}

std::string CheckLines(const std::string& latest, bool upToDate) {
    // This is the whole expected output, so comparing with it also rules out extra lines.
    return "Current : " + Version + "\nLatest  : " + latest + "\n" +
           (upToDate ? "You are up to date.\n" : "A newer version is available: " + latest + "\n");
}

}  // namespace

TEST(VersionCommand, PrintsTheVersionWithoutAsking) {
    FakeService releases;
    RunOptions options;
    options.env = {{"KORVANE_CLI_RELEASE_API_URL", releases.BaseUrl()}};
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"version"}, Version + "\n"},
        {{"version", "--output", "json"}, "{\n  \"version\": \"" + Version + "\"\n}\n"},
        {{"version", "--output", "compact-json"}, "{\"version\":\"" + Version + "\"}\n"},
        {{"version", "--yaml"}, "version: \"" + Version + "\"\n"},
    };
    for (const auto& [args, out] : cases) {
        options.args = args;
        const RunResult r = RunKorvane(options);
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.out, out);
        EXPECT_EQ(r.err, "");
    }
    // The address was set for each run above, so an empty list shows that without --check the
    // program did not ask there.
    EXPECT_TRUE(releases.Requests().empty());
}

TEST(VersionCommand, CheckComparesWithTheLatestRelease) {
    // latest is the text to be printed: a small leading "v" is removed, so "v99.0.0" shows as
    // "99.0.0". The oversized answer is valid JSON with a newer tag in front, so its 5 MiB of
    // filler is the reason it must end as "unknown".
    struct Case {
        const char* what;
        FakeResponse response;
        std::string latest;
        bool upToDate;
    } cases[] = {
        {"newer", FakeResponse::Json(R"({"tag_name":"v99.0.0","name":"Big"})"), "99.0.0", false},
        {"equal", FakeResponse::Json(R"({"tag_name":"v)" + Version + R"("})"), Version, true},
        {"older: a newer local build is never reported", FakeResponse::Json(R"({"tag_name":"0.0.1"})"),
         "0.0.1", true},
        {"a newer pre-release", FakeResponse::Json(R"({"tag_name":"v99.0.0-rc.1"})"), "99.0.0-rc.1", false},
        {"a capital V is kept but compares", FakeResponse::Json(R"({"tag_name":"V99.0.0"})"), "V99.0.0",
         false},
        {"unparsable: compared as text", FakeResponse::Json(R"({"tag_name":"1.0"})"), "1.0", false},
        {"a byte-order mark before the document",
         FakeResponse::Json("\xEF\xBB\xBF"
                            R"({"tag_name":"v99.0.0"})"),
         "99.0.0", false},
        {"missing tag", FakeResponse::Json(R"({"name":"x"})"), "unknown", true},
        {"null tag", FakeResponse::Json(R"({"tag_name":null})"), "unknown", true},
        {"tag that is no text", FakeResponse::Json(R"({"tag_name":5})"), "unknown", true},
        {"a root that is no object", FakeResponse::Json(R"(["v99.0.0"])"), "unknown", true},
        {"malformed document", FakeResponse::Json(R"({"tag_name":"v99)"), "unknown", true},
        {"failed request", FakeResponse::Status(404, R"({"message":"Not Found"})"), "unknown", true},
        {"body over the limit",
         FakeResponse::Json(R"({"tag_name":"v99.0.0","body":")" + std::string(5 << 20, 'x') + "\"}"),
         "unknown", true},
    };
    for (Case& c : cases) {
        // A fresh service for each case starts with no recorded requests, which the count below
        // relies on.
        FakeService releases;
        releases.On("GET", ReleasePath, c.response);
        RunOptions options = ReleaseCheck(releases.BaseUrl());
        // The check never carries the service's key.
        options.env["KORVANE_CLI_API_KEY"] = "service-key";
        const RunResult table = RunKorvane(options);
        EXPECT_EQ(table.exitCode, 0) << c.what << table.err;
        EXPECT_EQ(table.out, CheckLines(c.latest, c.upToDate)) << c.what;
        EXPECT_EQ(table.err, "") << c.what;

        // The second run repeats the check with the same options but as JSON, where "unknown" also
        // goes with upToDate true.
        options.args.push_back("--output=compact-json");
        const RunResult json = RunKorvane(options);
        EXPECT_EQ(json.out, R"({"current":")" + Version + R"(","latest":")" + c.latest + R"(","upToDate":)" +
                                (c.upToDate ? "true" : "false") + "}\n")
            << c.what;

        const auto requests = releases.Requests();
        // Two runs must give exactly two requests, so a failed or unreadable answer is not asked
        // for again. The assertion is fatal because the lines after it index the list.
        ASSERT_EQ(requests.size(), 2u) << c.what;
        EXPECT_EQ(requests[0].method, "GET");
        EXPECT_EQ(requests[0].target, ReleasePath);
        EXPECT_EQ(requests[0].Header("User-Agent"), "korvane-cli");
        EXPECT_EQ(requests[0].Header("X-API-KEY"), std::nullopt) << c.what;
    }
}

// A release document that moved (a renamed repository) is still found; a redirect chain has a
// bound and never leads from HTTPS to plain HTTP.
TEST(VersionCommand, CheckFollowsRedirectsSafely) {
    const std::string movedPath = "/repos/korvane/korvane-cli/releases/latest";
    const FakeResponse newer = FakeResponse::Json(R"({"tag_name":"v99.0.0"})");
    // This service outlives the loop and is shared by the cases, as the target of redirects that
    // lead to another server.
    FakeService plain;
    plain.On("GET", movedPath, newer);
    struct Case {
        const char* what;
        FakeService::Scheme scheme;
        std::string location;  // relative to the service asked, or a whole address
        std::string latest;
        bool followed;
    } cases[] = {
        {"moved within the service", FakeService::Scheme::Http, movedPath, "99.0.0", true},
        {"moved to another HTTP service", FakeService::Scheme::Http, plain.BaseUrl() + movedPath, "99.0.0",
         true},
        {"HTTPS moved to HTTP", FakeService::Scheme::Https, plain.BaseUrl() + movedPath, "unknown", false},
        {"an endless chain", FakeService::Scheme::Http, ReleasePath, "unknown", false},
    };
    for (const Case& c : cases) {
        FakeService releases(c.scheme);
        // In the endless case the location is the very path that was asked, so each answer leads
        // back to itself. A relative location stays on this service, a whole address leads to the
        // plain one.
        releases.On("GET", ReleasePath, FakeResponse::Status(301).Header("Location", c.location));
        releases.On("GET", movedPath, newer);
        // Requests from earlier cases stay recorded on the shared service; the count taken here
        // lets this case add only its own.
        const std::size_t plainBefore = plain.Requests().size();
        std::string address = releases.BaseUrl();
        if (c.scheme == FakeService::Scheme::Https) address.replace(0, 5, "HTTPS");  // the scheme in any case
        RunOptions options = ReleaseCheck(address);
        // The program has to accept the fake service's certificate. Otherwise the HTTPS case would
        // print "unknown" because the connection failed, not because the redirect was refused; the
        // check below that a request arrived tells the two apart.
        if (c.scheme == FakeService::Scheme::Https) options.env["SSL_CERT_FILE"] = releases.CaFile();
        const RunResult r = RunKorvane(options);
        EXPECT_EQ(r.exitCode, 0) << c.what << r.err;
        EXPECT_EQ(r.out, CheckLines(c.latest, c.latest == "unknown")) << c.what;
        std::vector<RecordedRequest> requests = releases.Requests();
        ASSERT_FALSE(requests.empty()) << c.what;
        // Both iterators of the insert must come from the same vector, hence one stored copy.
        const std::vector<RecordedRequest> elsewhere = plain.Requests();
        requests.insert(requests.end(), elsewhere.begin() + plainBefore, elsewhere.end());
        // The first request plus at most 50 redirects.
        EXPECT_LE(requests.size(), 51u) << c.what;
        bool reachedTheMovedDocument = false;
        for (const RecordedRequest& request : requests) {
            // One hit is enough, on either service, since both serve the document under the same
            // path.
            reachedTheMovedDocument |= request.Path() == movedPath;
            EXPECT_EQ(request.Header("User-Agent"), "korvane-cli") << c.what;
        }
        EXPECT_EQ(reachedTheMovedDocument, c.followed) << c.what;
    }
}

TEST(VersionCommand, NewerVersionLineIsYellowWhenColourIsOn) {
    FakeService releases;
    releases.On("GET", ReleasePath, FakeResponse::Json(R"({"tag_name":"v99.0.0"})"));
    RunOptions options = ReleaseCheck(releases.BaseUrl());
    options.env.erase("NO_COLOR");
    const RunResult r = RunKorvane(options);
    // Only the last line is coloured, and the reset comes before its line end.
    EXPECT_EQ(r.out, "Current : " + Version +
                         "\nLatest  : 99.0.0\n\x1b[33mA newer version is available: 99.0.0\x1b[0m\n");
}

// A tag is text from outside: control characters in it are shown, never acted on.
TEST(VersionCommand, TagCannotControlTheTerminal) {
    FakeService releases;
    releases.On("GET", ReleasePath,
                FakeResponse::Json(R"({"tag_name":"v2\u001b[2J\u001b]0;owned\u0007\r"})"));
    const RunResult r = RunKorvane(ReleaseCheck(releases.BaseUrl()));
    EXPECT_EQ(r.exitCode, 0);
    // The leading "v" is gone and the rest is spelled out, the final CR included. The tag is no
    // version, yet it still counts as newer.
    EXPECT_EQ(r.out, CheckLines(R"(2\e[2J\e]0;owned\u0007\r)", false));
}

TEST(VersionCommand, UnreachableReleaseServiceCountsAsUpToDate) {
    // Nothing listens on the port, so the connection fails before any HTTP answer; the outcome is
    // the same as for an unreadable one.
    const RunResult r = RunKorvane(ReleaseCheck("http://127.0.0.1:" + std::to_string(ClosedPort())));
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, CheckLines("unknown", true));
    EXPECT_EQ(r.err, "");
}

TEST(VersionCommand, InterruptDuringTheCheckEndsWith130) {
    FakeService releases;
    FakeResponse slow = FakeResponse::Json(R"({"tag_name":"v99.0.0"})");
    // The answer has to be still pending when the signal comes after 2 seconds; a shorter delay
    // could let the check finish normally.
    slow.delay = std::chrono::seconds(30);
    releases.On("GET", ReleasePath, slow);
    RunOptions options = ReleaseCheck(releases.BaseUrl());
    options.signal = SIGINT;
    // Late enough for the program to run already under Wine too, whose first start in a fresh
    // prefix takes about half a second.
    options.signalAfterMs = 2000;
    const RunResult r = RunKorvane(options);
    // 130 is 128 plus 2, the number of SIGINT, as shells report it. No partial "Current" line may
    // be printed before the answer is there.
    EXPECT_EQ(r.exitCode, 130);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
}

// "yyyy-MM-dd HH:mm:ss"
bool IsDateTime(const std::string& text) {
    // In the shape a "d" stands for a digit and every other character for itself. Equal lengths
    // are checked first, so that text[i] stays in range. Only the form is tested, not whether
    // month or hour exist.
    const std::string shape = "dddd-dd-dd dd:dd:dd";
    if (text.size() != shape.size()) return false;
    for (std::size_t i = 0; i < shape.size(); ++i)
        if (shape[i] == 'd' ? !std::isdigit(static_cast<unsigned char>(text[i])) : text[i] != shape[i])
            return false;
    return true;
}

TEST(AboutCommand, DescribesTheBuildAndWhereItsFilesAre) {
    RunOptions options;
    options.args = {"about", "--output", "json", "--quiet"};
    // Without a session bus address the Linux build is expected to report "none" as its keychain,
    // whatever desktop the tests run on.
    options.env = {{"DBUS_SESSION_BUS_ADDRESS", std::nullopt}};
    // Wine keeps its server's socket below TMPDIR and gives Windows programs a temporary folder
    // in the user's folder.
    const bool windows = IsWindowsBuild();
    // Given without a final slash, while the expected tempPath below ends in one.
    if (!windows) options.env["TMPDIR"] = "/var/tmp/korvane-test";
    TempDir home;
    options.home = home.Path();
    const RunResult r = RunKorvane(options);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const Json::Value about = Json::Parse(r.out);
    // Names are collected in document order, so the comparison fixes the order of the fields as
    // well as the set.
    std::vector<std::string> names;
    for (const auto& [name, value] : about.Members()) {
        names.push_back(name);
        EXPECT_TRUE(value.IsString()) << name;
    }
    EXPECT_EQ(names, (std::vector<std::string>{"name", "version", "configFile", "keychain", "os", "osVersion",
                                               "tempPath", "dateTime", "website", "copyright"}));
    const auto text = [&about](const char* name) { return about.Find(name)->Text(); };
    EXPECT_EQ(text("name"), "Korvane CLI");
    EXPECT_EQ(text("version"), Version);
    EXPECT_EQ(text("configFile"), ProfileFileShown(home.Path()));
    EXPECT_EQ(text("keychain"), windows ? "Windows Credential Manager" : "none");
    EXPECT_EQ(text("os"), windows ? "Windows" : "Linux");
    // The value depends on the machine, so only a dot is asked for.
    EXPECT_NE(text("osVersion").find('.'), std::string::npos);
    EXPECT_EQ(text("tempPath"), windows ? HomeShown(home.Path()) + "\\Temp\\" : "/var/tmp/korvane-test/");
    EXPECT_TRUE(IsDateTime(text("dateTime"))) << text("dateTime");
    EXPECT_EQ(text("website"), "https://www.korvane.com");
    // The rights line's year is the one of the same clock reading.
    EXPECT_EQ(text("copyright"), "Copyright \u00a9 " + text("dateTime").substr(0, 4) + " Korvane");

    // The rest checks the fallback to /tmp/ when TMPDIR is not given, which concerns the Linux
    // build alone.
    if (windows) return;
    options.args = {"about", "--output", "compact-json"};
    options.env.erase("TMPDIR");
    EXPECT_NE(RunKorvane(options).out.find(R"("tempPath":"/tmp/")"), std::string::npos);
}
