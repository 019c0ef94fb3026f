/*
 * Runs real shell scripts through ChildProcess::Run and checks the three ways a run can go: it
 * finishes with output and exit code, it is cut off along with the processes it started, or the
 * program cannot be started and the call throws. The cut-off cases have the scripts write their
 * process ids to a file, which the test reads back to see that those processes are gone.
 */
#include "Korvane.Cli/platform/posix/ChildProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "FakePowerShell.h"
#include "RunKorvane.h"
#include "ScopedEnvironment.h"

namespace ChildProcess = Korvane::Cli::Platform::ChildProcess;
using namespace std::chrono_literals;
using Korvane::Tests::IsRunning;
using Korvane::Tests::ReadFile;
using Korvane::Tests::ScopedEnvironment;
using Korvane::Tests::TempDir;

namespace {

// The default limit is far above what the scripts need, so only a run that hangs reaches it.
ChildProcess::Completion Shell(const std::string& script, const std::string& input = "",
                               std::chrono::milliseconds limit = 20s) {
    return ChildProcess::Run("sh", {"-c", script}, input, limit);
}

}  // namespace

TEST(ChildProcess, RunsToTheEndWithInputOutputAndExitCode) {
    struct Case {
        const char* script;
        std::string input;
        std::string output;
        int exitCode;
    };
    // 1,048,576 bytes, more than a Linux pipe holds by default (64 KiB), so the input cannot be
    // handed over in one go before the child reads.
    const std::string large(1 << 20, 'x');
    const Case cases[] = {
        {"echo out; echo err >&2; exit 3", "", "out\n", 3},
        // Input is written whole and closed, so a reader sees its end.
        {"cat; echo end", "line one\nline two", "line one\nline twoend\n", 0},
        {"wc -c", large, std::to_string(large.size()) + "\n", 0},
        // A child that never reads its input: writing to it must not end this process.
        {"exec 0<&-; echo ignored", large, "ignored\n", 0},
        // Standard error is drained (a full pipe would stall the child) and dropped.
        {"head -c 300000 /dev/zero >&2; echo done", "", "done\n", 0},
        {"kill -9 $$", "", "", 128 + 9},
    };
    for (const Case& c : cases) {
        const ChildProcess::Completion run = Shell(c.script, c.input);
        EXPECT_TRUE(run.finished) << c.script;
        EXPECT_EQ(run.output, c.output) << c.script;
        EXPECT_EQ(run.exitCode, c.exitCode) << c.script;
    }
}

TEST(ChildProcess, ArgumentsPassUnchangedWithoutAShell) {
    // The "sh" after the script becomes $0, and printf repeats its format for each of the four
    // arguments after it. The empty last one shows as the second of the two closing bars.
    const std::vector<std::string> arguments{"-c", "printf '%s|' \"$@\"", "sh", "a b", "'", "$(x)", ""};
    const ChildProcess::Completion run = ChildProcess::Run("sh", arguments, "", 20s);
    EXPECT_EQ(run.output, "a b|'|$(x)||");
}

TEST(ChildProcess, TimeOutOrUnreadableOutputKillsTheChildAndWhatItStarted) {
    TempDir folder;
    const std::string pids = folder.Path() + "/pids";
    // In the shell, $! is the id of the process last started in the background.
    const std::string record = " echo $! >>" + pids + ";";
    const char* cases[] = {
        // Never ends.
        "sleep 1000 &",
        // Ends at once, but a process it started keeps standard output open.
        "sleep 1000 & RECORD exit 0",
        // Left the process group.
        "setsid sleep 1000 </dev/null >/dev/null 2>&1 &",
        // More output than can be kept.
        "sleep 1000 & RECORD head -c 2000000 /dev/zero;",
    };
    for (std::string script : cases) {
        // Scripts with the marker record the id at that place and then go their own way. The
        // others get the recording appended, also note the shell's own id ($$), and sleep so that
        // the shell outlasts the limit.
        if (script.find("RECORD") != std::string::npos) {
            script.replace(script.find("RECORD"), 6, record);
        } else {
            script += record + " echo $$ >>" + pids + "; sleep 1000";
        }
        // Ids left from the previous case would otherwise be read as this one's.
        std::remove(pids.c_str());
        const ChildProcess::Completion run = Shell(script, "", 2s);
        EXPECT_FALSE(run.finished) << script;
        // An unfinished run hands back no partial output, and its exit code stays 0, so `finished`
        // has to be looked at first.
        EXPECT_EQ(run.output, "") << script;
        EXPECT_EQ(run.exitCode, 0) << script;
        const std::string recorded = ReadFile(pids);
        ASSERT_FALSE(recorded.empty()) << script;
        std::size_t pos = 0;
        // One id a line: "12\n34\n" gives 12, then 34. Each echo ends its line, so the newline is
        // always found.
        while (pos < recorded.size()) {
            const std::size_t end = recorded.find('\n', pos);
            const pid_t pid = std::stoi(recorded.substr(pos, end - pos));
            // Killed processes may linger a moment before their new parent reaps them.
            for (int i = 0; i < 100 && IsRunning(pid); ++i) std::this_thread::sleep_for(10ms);
            EXPECT_FALSE(IsRunning(pid)) << script << ": " << pid;
            pos = end + 1;
        }
    }
}

TEST(ChildProcess, AProgramThatCannotBeStartedThrows) {
    TempDir folder;
    const std::string notExecutable = folder.Write("bin/plain", "#!/bin/sh\n");
    folder.Write("bin/.keep", "");
    // With only this folder on the PATH, "plain" is found by name but lacks the execute
    // permission. The list covers a missing and a non-executable program, each by name and by full
    // path.
    const ScopedEnvironment path({{"PATH", folder.Path() + "/bin"}});
    for (const std::string program :
         {"korvane-no-such-program", "plain", notExecutable.c_str(), "/nonexistent/sh"}) {
        EXPECT_THROW(ChildProcess::Run(program, {}, "", 5s), ChildProcess::StartError) << program;
    }
}
