#pragma once

#include <chrono>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// Running a helper program to its end within a time limit: no shell, the arguments passed as
// they are, standard input written and closed, standard output collected.
namespace Korvane::Cli::Platform::ChildProcess {

// The program could not be found on the search path or could not be started.
class StartError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct Completion {
    // False when the limit passed, or the output could not be read, before the child ended;
    // the child and every process it started were then killed, and the other fields are empty.
    bool finished = false;
    std::string output;  // standard output; standard error is read and dropped
    int exitCode = 0;    // the exit code, or 128 + the number of the signal that ended it
};

// More standard output than this counts as output that cannot be read.
constexpr std::size_t MaxOutputBytes = 1 << 20;

// Starts `program` (a name searched on PATH, or a path), writes `input` to its standard input
// and closes it, reads standard output and standard error to their ends and waits for the
// exit, all within `limit`. The child is killed should this process end first.
// Throws StartError when the program cannot be found or started.
Completion Run(const std::string& program, const std::vector<std::string>& arguments, std::string_view input,
               std::chrono::milliseconds limit);

}  // namespace Korvane::Cli::Platform::ChildProcess
