#include "Korvane.Cli/Program.h"

#include <cstdio>

namespace Korvane::Cli::Program {

int Main(int, char**) {
    std::puts(KORVANE_INFORMATIONAL_VERSION);
    return 0;
}

}  // namespace Korvane::Cli::Program
