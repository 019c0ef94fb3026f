#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include "FakeService.h"
#include "ProgramUnderTest.h"
#include "RunKorvane.h"

using namespace Korvane::Tests;
using namespace Korvane::Tests::ProgramUnderTest;

namespace {

const std::string Page = "You can find your API key at https://app.korvane.com/go/settings/apis\n";

// A home folder whose profile file the commands read and change; on Linux no secret store is
// reachable, the Windows build has the Credential Manager of the home's Wine prefix.
struct Home {
    TempDir folder;
    // Leave the session bus to the commands (the Secret Service tests run on a private one).
    bool withSecretStore = false;

    std::string File() const { return folder.Path() + "/.korvane/cli.yaml"; }
    std::string FileShown() const { return ProfileFileShown(folder.Path()); }
    void WriteProfiles(const std::string& text) const { folder.Write(".korvane/cli.yaml", text); }
    std::string Profiles() const { return AsLfText(ReadFile(File())); }
    bool HasFile() const { return std::filesystem::exists(File()); }

    // The common setup of a run in this home, with colour off so that expected texts hold no
    // escape sequences. Tests that need a terminal, a dialogue or other variables change the
    // returned options and call RunKorvane themselves; the others use Run.
    RunOptions Options(std::vector<std::string> args) const {
        RunOptions options;
        options.args = std::move(args);
        options.home = folder.Path();
        options.env = {{"NO_COLOR", "1"}};
        if (!withSecretStore) options.env["DBUS_SESSION_BUS_ADDRESS"] = std::nullopt;
        return options;
    }
    RunResult Run(std::vector<std::string> args) const { return RunKorvane(Options(std::move(args))); }
};

// The permission bits alone, without the file type, so the result compares with an octal such as
// 0600. The struct starts zeroed, so a path that stat cannot read gives 0 and not stray memory.
unsigned Mode(const std::string& path) {
    struct stat info {};
    stat(path.c_str(), &info);
    return info.st_mode & 0777;
}

}  // namespace

TEST(ConfigCreate, WithoutAStoreTheKeyGoesToTheOwnerOnlyFile) {
    Home home;
    const RunResult r = home.Run({"config", "create", "--api-key", "key-1"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, KeySaved().err);
    EXPECT_EQ(r.out, KeySaved().out + "Profile 'default' saved to " + home.FileShown() + "\n");
    EXPECT_EQ(home.Profiles(),
              "[default]\nendpoint=https://api.korvane.com\n" + KeyLineInFile("key-1") + "\n");
    if (IsWindowsBuild()) {
        EXPECT_EQ(CredentialManagerKey(home.folder.Path(), "default"), "key-1");
        // The Windows build keeps the file private by the user folder's access list.
        return;
    }
    EXPECT_EQ(Mode(home.File()), 0600u);
    EXPECT_EQ(Mode(home.folder.Path() + "/.korvane"), 0700u);

    // Colour on: the word alone is yellow.
    RunOptions coloured = home.Options({"config", "create", "--api-key", "key-2"});
    coloured.env.erase("NO_COLOR");
    EXPECT_EQ(
        RunKorvane(coloured).err,
        "\x1b[33mWarning:\x1b[0m OS keychain not available \u2014 API key will be stored in plain text.\n");
}

// On one terminal or one pipe, the warning stands before the line that reports the save.
TEST(ConfigCreate, TheWarningComesFirstWhereBothStreamsMeet) {
    for (const bool terminal : {false, true}) {
        // Wine's console adds sequences of its own to what is written on a terminal.
        if (terminal && IsWindowsBuild()) continue;
        Home home;
        RunOptions options = home.Options({"config", "create", "--api-key", "key-1"});
        options.terminal = terminal;
        options.errorToOutput = !terminal;
        const RunResult r = RunKorvane(options);
        EXPECT_EQ(r.exitCode, 0) << r.out;
        EXPECT_EQ(r.out,
                  KeySaved().err + KeySaved().out + "Profile 'default' saved to " + home.FileShown() + "\n")
            << (terminal ? "terminal" : "pipe");
    }
}

// Any option, or standard input that is not a terminal, takes the values without asking.
TEST(ConfigCreate, WithoutPromptsValuesComeFromOptionsThenTheProfile) {
    const std::string stored = "[work]\nendpoint=https://stored.example\noutput=json\napiKey=old-key\n\n";
    // Where a secret store takes the key, a save moves the stored one out of the file.
    const std::string kept = KeyLineInFile("old-key");
    const std::string warning = KeySaved().err;
    struct Case {
        const char* what;
        std::string before;
        std::vector<std::string> args;
        std::string after;
        std::string err;
    } cases[] = {
        {"a new profile goes after the others",
         stored,
         {"create", "staging", "--api-key", "k2"},
         stored + "[staging]\nendpoint=https://api.korvane.com\n" + KeyLineInFile("k2") + "\n",
         warning},
        {"only the output changes; the key is stored again",
         stored,
         {"create", "work", "--default-output", "yaml"},
         "[work]\nendpoint=https://stored.example\noutput=yaml\n" + kept + "\n",
         warning},
        {"a name in other letter case updates the stored profile",
         stored,
         {"create", "WORK", "--endpoint", "https://new.example"},
         "[work]\nendpoint=https://new.example\noutput=json\n" + kept + "\n",
         warning},
        {"an invalid section is warned of once and kept as it was",
         "[bad name]\napiKey=x\n" + stored,
         {"create", "work", "--default-output", "yaml"},
         "[bad name]\napiKey=x\n[work]\nendpoint=https://stored.example\noutput=yaml\n" + kept + "\n",
         "Warning: skipping invalid profile name 'bad name' in config file.\n" + warning},
        {"a blank key keeps the stored one",
         stored,
         {"create", "work", "--api-key", " "},
         "[work]\nendpoint=https://stored.example\noutput=json\n" + kept + "\n",
         warning},
        {"an empty endpoint leaves a profile without one",
         "[work]\napiKey=old-key\n",
         {"create", "work", "--endpoint", ""},
         "[work]\n" + kept,
         warning},
        {"a blank output keeps the stored one",
         stored,
         {"create", "work", "--default-output", "  "},
         "[work]\nendpoint=https://stored.example\noutput=json\n" + kept + "\n",
         warning},
        {"any output name is kept as given",
         "",
         {"create", "--default-output", "whatever"},
         "[default]\nendpoint=https://api.korvane.com\noutput=whatever\n\n",
         ""},
        {"no key anywhere: endpoint and output only",
         "",
         {"create"},
         "[default]\nendpoint=https://api.korvane.com\n\n",
         ""},
    };
    for (const Case& c : cases) {
        Home home;
        if (!c.before.empty()) home.WriteProfiles(c.before);
        std::vector<std::string> args{"config"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        RunOptions options = home.Options(args);
        // The key in the environment is no stored key.
        options.env["KORVANE_CLI_API_KEY"] = "env-key";
        const RunResult r = RunKorvane(options);
        EXPECT_EQ(r.exitCode, 0) << c.what << r.err;
        EXPECT_EQ(home.Profiles(), c.after) << c.what;
        EXPECT_EQ(r.err, c.err) << c.what;
        EXPECT_NE(r.out.find("' saved to " + home.FileShown()), std::string::npos) << c.what << r.out;
    }
}

TEST(ConfigCreate, QuietWritesNothingWithoutPrompts) {
    Home home;
    const RunResult r = home.Run({"config", "create", "--api-key", "k", "--quiet"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(home.Profiles(), "[default]\nendpoint=https://api.korvane.com\n" + KeyLineInFile("k") + "\n");
    if (IsWindowsBuild()) {
        EXPECT_EQ(CredentialManagerKey(home.folder.Path(), "default"), "k");
    }
}

TEST(ConfigCreate, RefusesBadNamesAndValuesThatWouldBreakTheFile) {
    const std::string rule = "Use only letters, digits, hyphens and underscores (max 64 chars).";
    struct Case {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"config", "create", ""}, R"(Invalid profile name \u0027\u0027. )" + rule},
        {{"config", "create", std::string(65, 'a')},
         R"(Invalid profile name \u0027)" + std::string(65, 'a') + R"(\u0027. )" + rule},
        {{"config", "create", "my profile"}, R"(Invalid profile name \u0027my profile\u0027. )" + rule},
        {{"config", "create", "caf\u00e9"}, R"(Invalid profile name \u0027caf\u00E9\u0027. )" + rule},
        {{"config", "create", "--api-key", "k\n[evil]\napiKey=x"},
         "The API key, endpoint and default output cannot hold a line break."},
        {{"config", "create", "--endpoint", "https://x\rapiKey=y"},
         "The API key, endpoint and default output cannot hold a line break."},
    };
    for (const Case& c : cases) {
        Home home;
        // The profile file is read line by line, so a key such as "k\n[evil]\napiKey=x" written as
        // it is would add a second section with a key of its own. A lone carriage return is
        // refused as well.
        const RunResult r = home.Run(c.args);
        EXPECT_EQ(r.exitCode, 2) << c.message;
        EXPECT_EQ(r.err, R"({"error":true,"code":"usage_error","message":")" + c.message + "\"}\n");
        // The values are checked before anything is saved, so a refused run does not even leave an
        // empty file.
        EXPECT_FALSE(home.HasFile()) << c.message;
    }
    // 64 characters is still a name.
    Home home;
    EXPECT_EQ(home.Run({"config", "create", std::string(64, 'a')}).exitCode, 0);
}

// Ten runs at once, each adding its own profile: none is lost to another's save.
TEST(ConfigCreate, ConcurrentRunsKeepEveryProfile) {
    Home home;
    std::vector<std::string> names;
    for (char digit = '0'; digit <= '9'; ++digit) names.push_back(std::string("p") + digit);
    std::vector<std::future<RunResult>> runs;
    for (const std::string& name : names) {
        runs.push_back(std::async(std::launch::async, [&home, name] {
            return home.Run({"config", "create", name, "--api-key", "key-" + name});
        }));
    }
    for (auto& run : runs) {
        const RunResult r = run.get();
        EXPECT_EQ(r.exitCode, 0) << r.err;
    }
    const std::string profiles = home.Profiles();
    for (const std::string& name : names) {
        EXPECT_NE(profiles.find("[" + name + "]\nendpoint=https://api.korvane.com\n" +
                                KeyLineInFile("key-" + name)),
                  std::string::npos)
            << name << "\n"
            << profiles;
        if (IsWindowsBuild()) {
            EXPECT_EQ(CredentialManagerKey(home.folder.Path(), name), "key-" + name);
        }
    }
}

TEST(ConfigList, ShowsEveryProfileInFileOrderWithMaskedKeys) {
    Home home;
    // With no profile file yet, list prints a hint on standard output, and quiet drops that too.
    EXPECT_EQ(home.Run({"config", "list"}).out,
              "No profiles configured. Run 'korvane config create' to get started.\n");
    EXPECT_EQ(home.Run({"config", "list", "--quiet"}).out, "");

    // "zeta" stands before "Alpha" so that sorting by name would show up as a wrong order. Each
    // profile also lacks something: zeta an endpoint and an output, Alpha a key.
    home.WriteProfiles("[zeta]\napiKey=abcdefghij1234\n[Alpha]\nendpoint=https://a.example\noutput=yaml\n");
    const RunResult json = home.Run({"config", "list", "--output", "json"});
    EXPECT_EQ(json.exitCode, 0);
    // The 14-character key abcdefghij1234 shows its last four characters after the stars. A
    // missing endpoint is listed as the default one, while a missing output or key is null.
    EXPECT_EQ(json.out,
              "[\n"
              "  {\n    \"profile\": \"zeta\",\n    \"endpoint\": \"https://api.korvane.com\",\n"
              "    \"apiKeyStored\": true,\n    \"apiKeySource\": \"file\",\n    \"apiKey\": \"****1234\",\n"
              "    \"output\": null\n  },\n"
              "  {\n    \"profile\": \"Alpha\",\n    \"endpoint\": \"https://a.example\",\n"
              "    \"apiKeyStored\": false,\n    \"apiKeySource\": null,\n    \"apiKey\": null,\n"
              "    \"output\": \"yaml\"\n  }\n"
              "]\n");

    // The table has the five columns, whatever --columns says; the key itself is never in it.
    const RunResult table = home.Run({"config", "list", "--md", "--columns", "apiKey"});
    // Values that are null in the JSON form are empty cells here.
    EXPECT_EQ(table.out,
              "| Profile | Endpoint | Api Key Stored | Api Key Source | Output |\n"
              "| --- | --- | --- | --- | --- |\n"
              "| zeta | https://api.korvane.com | true | file |  |\n"
              "| Alpha | https://a.example | false |  | yaml |\n");

    // A key in the environment stands for every profile without a stored key.
    RunOptions withEnvironmentKey = home.Options({"config", "list", "--csv"});
    // The variable is set but empty, and that is enough: both rows are expected to name env, zeta
    // included, although its source was listed as file above.
    withEnvironmentKey.env["KORVANE_CLI_API_KEY"] = "";
    EXPECT_EQ(RunKorvane(withEnvironmentKey).out,
              "Profile,Endpoint,Api Key Stored,Api Key Source,Output\n"
              "zeta,https://api.korvane.com,true,env,\n"
              "Alpha,https://a.example,true,env,yaml\n");
}

TEST(ConfigGet, ShowsTheProfileAsTypedOrItsDefaults) {
    Home home;
    // This key has eight characters and is masked whole below, unlike the longer one in the list
    // test, which shows its last four.
    home.WriteProfiles("[work]\nendpoint=https://w.example\napiKey=12345678\n");
    const RunResult found = home.Run({"config", "get", "WORK", "--cjson", "--no-color"});
    EXPECT_EQ(found.exitCode, 0);
    // The section is found without regard to letter case, but the profile is reported under the
    // name as typed, WORK.
    EXPECT_EQ(
        found.out,
        "{\n  \"profile\": \"WORK\",\n  \"endpoint\": \"https://w.example\",\n  \"apiKeyStored\": true,\n"
        "  \"apiKeySource\": \"file\",\n  \"apiKey\": \"****\",\n  \"output\": null\n}\n");

    // Without a name, get means the default profile. That it is not in any file is no error: the
    // answer holds the default endpoint, no key and exit code 0.
    const RunResult missing = home.Run({"config", "get", "--output", "compact-json"});
    EXPECT_EQ(missing.exitCode, 0);
    EXPECT_EQ(missing.out,
              R"({"profile":"default","endpoint":"https://api.korvane.com","apiKeyStored":false,)"
              R"("apiKeySource":null,"apiKey":null,"output":null})"
              "\n");
}

// A user name and password in an endpoint are secrets like the key: every place that shows the
// endpoint masks them, whatever characters the password holds.
TEST(ConfigGet, EndpointsAreShownWithoutTheirUserInformation) {
    const std::string password = "pa/ss?wo#rd";
    const std::string stored = "https://user:" + password + "@api.example/v1";
    const std::string shown = "https://***@api.example/v1";
    Home home;
    home.WriteProfiles("[default]\nendpoint=" + stored + "\napiKey=k\n");

    const RunResult got = home.Run({"config", "get", "--output", "compact-json"});
    EXPECT_EQ(got.out, R"({"profile":"default","endpoint":")" + shown +
                           R"(","apiKeyStored":true,"apiKeySource":"file","apiKey":"****","output":null})"
                           "\n");
    const RunResult listed = home.Run({"config", "list", "--tsv"});
    EXPECT_EQ(listed.out, "Profile\tEndpoint\tApi Key Stored\tApi Key Source\tOutput\ndefault\t" + shown +
                              "\ttrue\tfile\t\n");

    RunOptions asked = home.Options({"config", "create"});
    asked.terminal = true;
    asked.timeoutSeconds = 20;
    asked.dialogue = {{"API key [****]: ", "\r"}, {"Endpoint [" + shown + "]: ", "\r"}};
    const RunResult prompted = RunKorvane(asked);
    EXPECT_EQ(prompted.exitCode, 0) << prompted.out;
    EXPECT_EQ(home.Profiles(), "[default]\nendpoint=" + stored + "\napiKey=k\n");

    // An endpoint the client cannot use is named in the failure, masked as well.
    const RunResult refused = home.Run({"customer", "list", "--endpoint", "https://user:p?ss@host"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.err.find("'https://***@host'"), std::string::npos) << refused.err;

    for (const RunResult* r : {&got, &listed, &prompted, &refused}) {
        EXPECT_EQ(r->out.find("user"), std::string::npos) << r->out;
        EXPECT_EQ(r->err.find("user"), std::string::npos) << r->err;
    }
}

TEST(ConfigDelete, RemovesTheProfileMatchedWithoutCase) {
    Home home;
    const std::string profiles = "[Work]\napiKey=k\n\n[other]\nendpoint=https://o.example\n\n";
    home.WriteProfiles(profiles);

    // Without --yes and without a terminal to ask at, the command refuses with exit code 2 and
    // leaves the file exactly as it was.
    const RunResult refused = home.Run({"config", "delete", "work"});
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_EQ(refused.err,
              R"({"error":true,"code":"confirmation_required","message":"Remove profile \u0027work\u0027? )"
              R"(Confirmation required.","hint":"Re-run with --yes to confirm non-interactively."})"
              "\n");
    EXPECT_EQ(home.Profiles(), profiles);

    const RunResult removed = home.Run({"config", "delete", "work", "--yes"});
    EXPECT_EQ(removed.exitCode, 0);
    // The message repeats the name as typed, though the section removed was [Work].
    EXPECT_EQ(removed.out, "Profile 'work' removed.\n");
    EXPECT_EQ(home.Profiles(), "[other]\nendpoint=https://o.example\n\n");

    // Deleting a profile that is not there succeeds, so a script may run the same command twice.
    const RunResult absent = home.Run({"config", "delete", "work", "-y"});
    EXPECT_EQ(absent.exitCode, 0);
    EXPECT_EQ(absent.out, "Profile 'work' not found in config file.\n");
    EXPECT_EQ(home.Run({"config", "delete", "other", "-y", "-q"}).out, "");
    EXPECT_EQ(home.Profiles(), "");
}

// A save changes only its own lines: what the loader skipped, comments and unknown keys stay.
TEST(ConfigCreate, SavesKeepEveryLineTheyDoNotChange) {
    Home home;
    const std::string head = "# my profiles\n[work.prod]\napiKey=prod-secret\n\n";
    const std::string work = "[work]\n# the team's\nendpoint=https://w.example\ncolour=blue\napiKey=k\n\n";
    home.WriteProfiles(head + work + "[other]\nendpoint=https://o.example\n");
    const std::string skipped = "Warning: skipping invalid profile name 'work.prod' in config file.\n";

    const RunResult created = home.Run({"config", "create", "work", "--endpoint", "https://new.example"});
    EXPECT_EQ(created.exitCode, 0) << created.err;
    EXPECT_EQ(created.err, skipped + KeySaved().err);
    const std::string changed =
        "[work]\n# the team's\nendpoint=https://new.example\ncolour=blue\n" + KeyLineInFile("k") + "\n";
    EXPECT_EQ(home.Profiles(), head + changed + "[other]\nendpoint=https://o.example\n");

    const RunResult deleted = home.Run({"config", "delete", "other", "--yes"});
    EXPECT_EQ(deleted.exitCode, 0) << deleted.err;
    EXPECT_EQ(deleted.err, skipped);
    EXPECT_EQ(home.Profiles(), head + changed);

    EXPECT_EQ(home.Run({"config", "create", "new", "--api-key", "n"}).exitCode, 0);
    EXPECT_EQ(home.Profiles(),
              head + changed + "[new]\nendpoint=https://api.korvane.com\n" + KeyLineInFile("n") + "\n");
}

// Through a linked profile file the keys live in the file it names, which reset empties.
TEST(ConfigReset, ThroughALinkEmptiesTheFileItNames) {
    Home home;
    const std::string named = home.folder.Write("dotfiles/korvane.yaml", "");
    std::filesystem::create_directory(home.folder.Path() + "/.korvane");
    std::filesystem::create_symlink(named, home.File());
    ASSERT_EQ(home.Run({"config", "create", "--api-key", "linked-key"}).exitCode, 0);
    EXPECT_TRUE(std::filesystem::is_symlink(home.File()));
    EXPECT_NE(ReadFile(named).find("apiKey=linked-key"), std::string::npos);

    const RunResult reset = home.Run({"config", "reset", "--yes"});
    EXPECT_EQ(reset.exitCode, 0) << reset.err;
    EXPECT_EQ(reset.out, "Emptied " + named + ", the file " + home.File() +
                             " links to\nAll profiles and credentials have been removed.\n");
    EXPECT_EQ(ReadFile(named), "");
    EXPECT_EQ(Mode(named), 0600u);
    EXPECT_TRUE(std::filesystem::is_symlink(home.File()));
}

// A pipe or a device as the profile file is never waited for: it holds no profiles, a save
// over it is refused, and reset removes it. A file far larger than any profile file is an error.
TEST(ConfigCommands, AProfileFileThatIsNoRegularFileBlocksNothing) {
    for (const bool pipe : {true, false}) {
        Home home;
        std::filesystem::create_directory(home.folder.Path() + "/.korvane");
        if (pipe) {
            ASSERT_EQ(mkfifo(home.File().c_str(), 0600), 0);
        } else {
            std::filesystem::create_symlink("/dev/zero", home.File());
        }
        const std::string context = pipe ? "a pipe" : "a device";
        const auto run = [&](std::vector<std::string> args) {
            RunOptions options = home.Options(std::move(args));
            options.timeoutSeconds = 10;
            return RunKorvane(options);
        };
        const RunResult listed = run({"config", "list"});
        EXPECT_EQ(listed.exitCode, 0) << context << listed.err;
        EXPECT_EQ(listed.out, "No profiles configured. Run 'korvane config create' to get started.\n")
            << context;

        const RunResult created = run({"config", "create", "--api-key", "k"});
        EXPECT_EQ(created.exitCode, 1) << context;
        EXPECT_NE(created.err.find("is not a regular file"), std::string::npos) << context << created.err;

        const RunResult reset = run({"config", "reset", "--yes"});
        EXPECT_EQ(reset.exitCode, 0) << context << reset.err;
        EXPECT_EQ(reset.out, "Deleted " + home.File() + "\nAll profiles and credentials have been removed.\n")
            << context;
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(home.File()))) << context;
    }

    Home home;
    home.WriteProfiles("[a]\napiKey=k\n" + std::string(4 << 20, '#'));
    const RunResult large = home.Run({"config", "list"});
    EXPECT_EQ(large.exitCode, 1);
    EXPECT_NE(large.err.find("more than 4 MiB"), std::string::npos) << large.err;
}

TEST(ConfigReset, DeletesTheFileAfterConfirmation) {
    Home home;
    home.WriteProfiles("[a]\napiKey=k\n");
    EXPECT_EQ(home.Run({"config", "reset"}).exitCode, 2);
    EXPECT_TRUE(home.HasFile());

    const RunResult reset = home.Run({"config", "reset", "--yes"});
    EXPECT_EQ(reset.exitCode, 0);
    EXPECT_EQ(reset.out,
              "Deleted " + home.FileShown() + "\nAll profiles and credentials have been removed.\n");
    EXPECT_FALSE(home.HasFile());
    EXPECT_TRUE(std::filesystem::is_directory(home.folder.Path() + "/.korvane"));

    EXPECT_EQ(home.Run({"config", "reset", "--yes"}).out,
              "All profiles and credentials have been removed.\n");
    EXPECT_EQ(home.Run({"config", "reset", "--yes", "--quiet"}).out, "");

    home.folder.Write(".korvane/cli.yaml/kept", "x");
    const RunResult folder = home.Run({"config", "reset", "--yes"});
    EXPECT_EQ(folder.exitCode, 0) << folder.err;
    EXPECT_EQ(folder.out, "All profiles and credentials have been removed.\n");
    EXPECT_TRUE(std::filesystem::exists(home.File() + "/kept"));
}

// At a terminal: the page line and two prompts on standard output, the key read without echo.
TEST(ConfigCreate, AsksAtATerminal) {
    const std::string defaultEndpoint = "Endpoint [https://api.korvane.com]: ";
    struct Case {
        const char* what;
        std::string before;
        std::vector<std::pair<std::string, std::string>> dialogue;
        int exitCode;
        std::string after;  // empty: no profile file
    } cases[] = {
        {"a typed key, the default endpoint accepted",
         "",
         {{"API key: ", "typed-secret-1\r"}, {defaultEndpoint, "\r"}},
         0,
         "[default]\nendpoint=https://api.korvane.com\napiKey=typed-secret-1\n\n"},
        {"Backspace takes back the last character, and does nothing at the start",
         "",
         {{"API key: ",
           "\x7f"
           "abX\x7f"
           "c\r"},
          {defaultEndpoint, "https://typed.example\r"}},
         0,
         "[default]\nendpoint=https://typed.example\napiKey=abc\n\n"},
        {"Enter keeps the stored key and endpoint",
         "[default]\nendpoint=https://kept.example\napiKey=kept-key\n",
         {{"API key [****]: ", "\r"}, {"Endpoint [https://kept.example]: ", "\r"}},
         0,
         "[default]\nendpoint=https://kept.example\napiKey=kept-key\n"},
        {"a stored endpoint is shown with visible escapes and kept exact",
         "[default]\nendpoint=https://x.example/\x1b]0;t\x07\napiKey=kept-key\n",
         {{"API key [****]: ", "\r"}, {"Endpoint [https://x.example/\\e]0;t\\u0007]: ", "\r"}},
         0,
         "[default]\nendpoint=https://x.example/\x1b]0;t\x07\napiKey=kept-key\n"},
        {"Ctrl+C at the key prompt stores nothing", "", {{"API key: ", "partial\x03"}}, 130, ""},
        {"no key typed and none stored", "", {{"API key: ", "  \r"}}, 130, ""},
    };
    for (const Case& c : cases) {
        Home home;
        if (!c.before.empty()) home.WriteProfiles(c.before);
        RunOptions options = home.Options({"config", "create"});
        options.terminal = true;
        options.timeoutSeconds = 20;
        options.dialogue = c.dialogue;
        const RunResult r = RunKorvane(options);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.what << "\n" << r.out;
        EXPECT_EQ(r.out.rfind(Page + c.dialogue.front().first, 0), 0u) << c.what << "\n" << r.out;
        for (const char* secret : {"typed-secret-1", "abX", "partial", "kept-key"})
            EXPECT_EQ(r.out.find(secret), std::string::npos) << c.what << ": echoed " << secret << "\n"
                                                             << r.out;
        if (c.after.empty()) {
            EXPECT_FALSE(home.HasFile()) << c.what;
        } else {
            EXPECT_EQ(home.Profiles(), c.after) << c.what;
            EXPECT_NE(r.out.find("Profile 'default' saved to " + home.File() + "\n"), std::string::npos)
                << c.what << "\n"
                << r.out;
        }
    }
}

TEST(ConfigDelete, NameCannotControlTheTerminal) {
    Home home;
    // Printed as it is, this name would be an escape sequence that sets the terminal's title.
    // Delete does not refuse it as create refuses a bad name, so it reaches the not-found message.
    RunOptions options = home.Options({"config", "delete", "x\x1b]0;owned\x07", "--yes"});
    options.terminal = true;
    const RunResult r = RunKorvane(options);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "Profile 'x\\e]0;owned\\u0007' not found in config file.\n");
}

TEST(ConfigCreate, QuietStillAsksAtATerminal) {
    Home home;
    RunOptions options = home.Options({"config", "create", "--quiet"});
    options.terminal = true;
    options.timeoutSeconds = 20;
    options.dialogue = {{"API key: ", "k-quiet\r"}, {"Endpoint [https://api.korvane.com]: ", "\r"}};
    const RunResult r = RunKorvane(options);
    EXPECT_EQ(r.exitCode, 0);
    // The whole output is compared: the page line and both prompts stay in spite of quiet, the
    // typed key is not shown, and the saved message is gone.
    EXPECT_EQ(r.out, Page + "API key: \nEndpoint [https://api.korvane.com]: \n");
    EXPECT_NE(home.Profiles().find("apiKey=k-quiet\n"), std::string::npos);
}

namespace {

// What the keyring holds for our service, as secret-tool shows it.
std::string KeyringItems() {
    std::string items;
    // 2>&1 merges standard error into the text, so the checks search both streams and a failing
    // check prints any error of the tool. If the pipe cannot be opened, the result is empty.
    if (FILE* pipe = popen("secret-tool search --all service com.korvane.cli 2>&1", "r")) {
        char buffer[4096];
        // fread does not end the buffer with a zero, so exactly the n bytes read are appended.
        for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) items.append(buffer, n);
        pclose(pipe);
    }
    return items;
}

}  // namespace

// Run by tests/e2e/secret-service.sh inside a session bus with a fresh keyring.
TEST(ConfigSecretService, KeysLiveInTheKeyringFromCreateToReset) {
    if (!std::getenv("KORVANE_TEST_SECRET_SERVICE"))
        GTEST_SKIP() << "needs the private Secret Service session";
    Home home;
    home.withSecretStore = true;
    FakeService service;
    service.OnAny(FakeResponse::Json("[]"));

    const RunResult created =
        home.Run({"config", "create", "--api-key", "keyring-key-1", "--endpoint", service.BaseUrl()});
    EXPECT_EQ(created.exitCode, 0) << created.err;
    EXPECT_EQ(created.err, "");
    EXPECT_EQ(created.out, "API key saved to OS keychain.\nProfile 'default' saved to " + home.File() + "\n");
    EXPECT_EQ(home.Profiles(), "[default]\nendpoint=" + service.BaseUrl() + "\n\n");
    EXPECT_NE(KeyringItems().find("secret = keyring-key-1\n"), std::string::npos) << KeyringItems();

    // A service command finds the key in the keyring.
    RunOptions list = home.Options({"customer", "list", "--json"});
    list.env["KORVANE_CLI_API_KEY"] = std::nullopt;
    EXPECT_EQ(RunKorvane(list).exitCode, 0);
    ASSERT_EQ(service.Requests().size(), 1u);
    EXPECT_EQ(service.Requests()[0].Header("X-API-KEY"), "keyring-key-1");

    const RunResult shown = home.Run({"config", "get", "--output", "compact-json"});
    EXPECT_EQ(shown.out, R"({"profile":"default","endpoint":")" + service.BaseUrl() +
                             R"(","apiKeyStored":true,"apiKeySource":"keychain","apiKey":null,"output":null})"
                             "\n");
    EXPECT_NE(home.Run({"about", "--json"}).out.find(R"("keychain": "libsecret")"), std::string::npos);

    // Stored again on every run; a key left in the file moves to the keyring.
    EXPECT_EQ(home.Run({"config", "create", "--default-output", "yaml", "-q"}).out, "");
    home.WriteProfiles(home.Profiles() + "[work]\napiKey=file-key-2\n");
    const RunResult moved = home.Run({"config", "create", "work", "--default-output", "json"});
    EXPECT_EQ(moved.out.rfind("API key saved to OS keychain.\n", 0), 0u) << moved.out;
    EXPECT_EQ(home.Profiles(),
              "[default]\nendpoint=" + service.BaseUrl() +
                  "\noutput=yaml\n\n[work]\nendpoint=https://api.korvane.com\noutput=json\n");
    const std::string both = KeyringItems();
    EXPECT_NE(both.find("attribute.account = work\n"), std::string::npos) << both;
    EXPECT_NE(both.find("secret = file-key-2\n"), std::string::npos) << both;

    // The keyring entry goes with its profile, matched by the name as typed.
    EXPECT_EQ(home.Run({"config", "delete", "--yes"}).out, "Profile 'default' removed.\n");
    const std::string afterDelete = KeyringItems();
    EXPECT_EQ(afterDelete.find("attribute.account = default\n"), std::string::npos) << afterDelete;
    EXPECT_NE(afterDelete.find("attribute.account = work\n"), std::string::npos) << afterDelete;

    EXPECT_EQ(home.Run({"config", "reset", "--yes"}).exitCode, 0);
    EXPECT_EQ(KeyringItems().find("attribute.account"), std::string::npos) << KeyringItems();
    EXPECT_FALSE(home.HasFile());
}
