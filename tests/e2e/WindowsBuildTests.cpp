// What the Windows build must do as the Linux build does, and what only it does: run under Wine
// against korvane.exe by scripts/test-windows.sh. The cases that compare with the Linux build or
// look into the Credential Manager are skipped where the program under test is not korvane.exe.
#include <gtest/gtest.h>

#include <cstdlib>

#include "Korvane.Cli/platform/Base64.h"
#include "ProgramUnderTest.h"
#include "ServiceSession.h"

using namespace Korvane::Tests;
using Korvane::Tests::ProgramUnderTest::CredentialManagerKey;

namespace {

const char* Setting(const char* name) {
    const char* value = std::getenv(name);
    return value && *value ? value : nullptr;
}

// A name with a Latin letter outside ASCII and a CJK character, in a file name too, and as
// request bodies write it.
const std::string Name = "Caf\xC3\xA9 \xE6\x9D\xB1";
const std::string NameInJson = R"("Caf\u00E9 \u6771")";

}  // namespace

// Every output form of the same answer, written to a file and to a pipe, is byte for byte the
// Linux build's, with CR LF for each line end where the Windows build ends lines so; TOON keeps LF.
TEST(WindowsBuild, OutputIsTheLinuxBuildsWithThePlatformLineEnd) {
    if (!Setting("KORVANE_TEST_BINARY")) GTEST_SKIP() << "the program under test is the Linux build itself";
    Session session;
    session.service.On(
        "GET", "/v1/Customers",
        FakeResponse::Json(R"([{"id":1,"number":"K-1","companyName":")" + Name +
                           R"(","email":"a@b.example","vat":21.5,"active":true,"address":)"
                           R"({"city":"Br\u00fcgge","zip":null},"tags":["x","y"]},)"
                           R"({"id":2,"number":"K-2","companyName":"Plain; \"quoted\", tab\tend",)"
                           R"("email":null,"vat":0,"active":false,"address":{},"tags":[]}])"));
    for (const char* form : {"table", "json", "compact-json", "colored-json", "yaml", "markdown", "csv-eu",
                             "csv-us", "tsv", "toon"}) {
        SCOPED_TRACE(form);
        RunOptions options = session.Options({"customer", "list", "--output", form});
        options.keepLineEnds = true;
        options.stdoutPath = session.work.Path() + "/linux.txt";
        RunOptions linux = options;
        linux.command = {KORVANE_BINARY};
        const RunResult linuxRun = RunKorvane(linux);
        ASSERT_EQ(linuxRun.exitCode, 0) << linuxRun.err;
        const std::string linuxOut = ReadFile(options.stdoutPath);
        const std::string expected =
            std::string_view(form) == "toon" ? linuxOut : WithProgramLineEnds(linuxOut);

        options.stdoutPath = session.work.Path() + "/windows.txt";
        const RunResult toFile = RunKorvane(options);
        EXPECT_EQ(toFile.exitCode, 0) << toFile.err;
        EXPECT_EQ(ReadFile(options.stdoutPath), expected);
        options.stdoutPath.clear();
        const RunResult toPipe = RunKorvane(options);
        EXPECT_EQ(toPipe.exitCode, 0) << toPipe.err;
        EXPECT_EQ(toPipe.out, expected);
        EXPECT_EQ(toPipe.err, "");
    }
}

// `config create` keeps the key in the Credential Manager, where the check program finds it, a
// command then sends it, and `config delete` takes it away again.
TEST(WindowsBuild, KeyLivesInTheCredentialManagerFromCreateToDelete) {
    if (!Setting("KORVANE_TEST_CREDENTIAL_CHECK"))
        GTEST_SKIP() << "KORVANE_TEST_CREDENTIAL_CHECK names no Credential Manager check program";
    const std::string key = "key-\xE6\x9D\xB1-7d2c";
    FakeService service;
    service.On("GET", "/v1/Customers", FakeResponse::Json("[]"));
    TempDir home;
    const auto run = [&home](std::vector<std::string> args) {
        RunOptions options;
        options.args = std::move(args);
        options.home = home.Path();
        return RunKorvane(options);
    };

    const RunResult created = run({"config", "create", "--api-key", key, "--endpoint", service.BaseUrl()});
    ASSERT_EQ(created.exitCode, 0) << created.err;
    EXPECT_EQ(CredentialManagerKey(home.Path(), "default"), key);
    EXPECT_EQ(ReadFile(home.Path() + "/.korvane/cli.yaml").find(key), std::string::npos);

    const RunResult listed = run({"customer", "list", "--output", "json"});
    EXPECT_EQ(listed.exitCode, 0) << listed.err;
    ASSERT_EQ(service.Requests().size(), 1u);
    EXPECT_EQ(service.Requests().at(0).Header("X-API-KEY"), key);

    const RunResult deleted = run({"config", "delete", "default", "--yes"});
    EXPECT_EQ(deleted.exitCode, 0) << deleted.err;
    EXPECT_EQ(CredentialManagerKey(home.Path(), "default"), std::nullopt);
}

// Text outside ASCII on the command line reaches the request as it was typed, and a file name
// outside ASCII is read for -f and written for a download's -f.
TEST(NonAsciiText, ArgumentsAndFileNamesArriveIntact) {
    Session session;
    session.service.On("POST", "/v1/Customers", FakeResponse::Json(R"({"id":5})"));
    const RunResult created = session.Run({"customer", "create", "--company-name", Name, "--output", "json"});
    EXPECT_EQ(created.exitCode, 0) << created.err;
    ASSERT_EQ(session.service.Requests().size(), 1u);
    EXPECT_NE(session.service.Requests().at(0).body.find("\"companyName\": " + NameInJson), std::string::npos)
        << session.service.Requests().at(0).body;

    const std::string input = Name + ".json";
    session.work.Write(input, R"({"companyName":")" + Name + R"("})");
    const RunResult fromFile = session.Run({"customer", "create", "-f", input, "--output", "json"});
    EXPECT_EQ(fromFile.exitCode, 0) << fromFile.err;
    ASSERT_EQ(session.service.Requests().size(), 2u);
    EXPECT_NE(session.service.Requests().at(1).body.find("\"companyName\": " + NameInJson), std::string::npos)
        << session.service.Requests().at(1).body;

    const std::string pdf = "%PDF-1.4\n" + Name + "\n%%EOF\n";
    // A JSON string of the Base64 text, quoted by appending (g++ 12 warns, falsely, of overlap in
    // the concatenation of a literal and a temporary).
    std::string encoded = "\"";
    encoded.append(Korvane::Cli::Platform::EncodeBase64(pdf)).push_back('"');
    session.service.On("GET", "/v1/SaleInvoices/9/Download", FakeResponse::Json(encoded));
    const std::string target = Name + ".pdf";
    const RunResult downloaded = session.Run({"invoice", "download", "9", "-f", target});
    EXPECT_EQ(downloaded.exitCode, 0) << downloaded.err;
    EXPECT_EQ(downloaded.out, "Saved " + std::to_string(pdf.size()) + " bytes to " + target + "\n");
    EXPECT_EQ(ReadFile(session.work.Path() + "/" + target), pdf);
    EXPECT_EQ(session.work.Names(), (std::vector<std::string>{input, target}));
}
