/*
 * Hands the command-line arguments to Program::Main and returns its result as the exit code.
 */
#include "Korvane.Cli/Program.h"
#include "Korvane.Cli/platform/Environment.h"

int main(int argc, char** argv) {
    return Korvane::Cli::Program::Main(Korvane::Cli::Platform::Environment::Arguments(argc, argv));
}
