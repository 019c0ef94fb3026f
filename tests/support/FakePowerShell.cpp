/*
 * Sets up a temporary folder where powershell.exe is a link to a scripted fake, and reads back
 * what the fake left behind. Environment gives the variables that lead a child process to the link
 * and tell the fake where its data folder is. Calls, Pids and Credentials read the files in that
 * folder afresh on each call, so their results depend on what has run by then.
 */
#include "FakePowerShell.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace Korvane::Tests {

namespace {

std::vector<std::string> Lines(const std::string& path) {
    std::ifstream file(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) lines.push_back(line);
    return lines;
}

}  // namespace

FakePowerShell::FakePowerShell() {
    // Write creates missing parent folders, so these empty files make bin and data exist before
    // the link is placed.
    folder_.Write("bin/.keep", "");
    folder_.Write("data/.keep", "");
    if (symlink(KORVANE_FAKE_POWERSHELL, (folder_.Path() + "/bin/powershell.exe").c_str()) != 0)
        throw std::runtime_error("cannot link the fake powershell.exe");
}

std::map<std::string, std::optional<std::string>> FakePowerShell::Environment(
    const std::string& answer) const {
    const char* path = std::getenv("PATH");
    return {{"PATH", folder_.Path() + "/bin:" + (path ? path : "/usr/bin:/bin")},
            {"WSL_DISTRO_NAME", "Debian"},
            {"KORVANE_FAKE_PS_DIR", folder_.Path() + "/data"},
            {"KORVANE_FAKE_PS_ANSWER", answer}};
}

std::vector<FakePowerShell::Call> FakePowerShell::Calls() const {
    std::vector<Call> calls;
    for (const std::string& line : Lines(folder_.Path() + "/data/calls.jsonl")) {
        const Cli::Json::Value record = Cli::Json::Parse(line);
        Call call;
        for (const Cli::Json::Value& arg : record.Find("args")->Items()) call.args.push_back(arg.Text());
        call.script = record.Find("script")->Text();
        calls.push_back(std::move(call));
    }
    return calls;
}

std::vector<pid_t> FakePowerShell::Pids() const {
    std::vector<pid_t> pids;
    for (const std::string& line : Lines(folder_.Path() + "/data/pids")) pids.push_back(std::stoi(line));
    return pids;
}

Cli::Json::Value FakePowerShell::Credentials() const {
    std::ifstream file(folder_.Path() + "/data/credentials.json");
    // No file yet means no credentials, so empty text is never parsed.
    if (!file) return Cli::Json::Value::Object();
    std::stringstream text;
    text << file.rdbuf();
    return Cli::Json::Parse(text.str());
}

bool IsRunning(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    if (!std::getline(file, stat)) return false;
    // The state letter follows the name in parentheses, and the name may itself hold ')', so the
    // last one counts: "42 (a) b) Z 1" gives Z.
    const std::size_t nameEnd = stat.rfind(')');
    return nameEnd != std::string::npos && nameEnd + 2 < stat.size() && stat[nameEnd + 2] != 'Z';
}

}  // namespace Korvane::Tests
