// Response-file expansion: the input is split at NUL bytes into up to four files, "a" to "d",
// in the scratch folder, which may name each other ("@b"). The run takes place in that folder,
// and goes back after, where libFuzzer reads its corpus.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "Korvane.Cli/commandline/ResponseFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const int home = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (home < 0 || ::chdir(Korvane::Fuzz::ScratchFolder().c_str()) != 0) return 0;
    std::string_view rest = Korvane::Fuzz::AsText(data, size);
    for (const char* name : {"a", "b", "c", "d"}) {
        const std::size_t end = rest.find('\0');
        Korvane::Fuzz::WriteFile(name, rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    std::vector<std::string> errors;
    Korvane::Cli::CommandLine::ExpandResponseFiles({"@a", "x", "@b"}, errors);
    return ::fchdir(home) == 0 ? 0 : -1;
}
