/*
 * Hands the command line to Program::Main and exits with its result.
 */
#include "Korvane.Cli/Program.h"

int main(int argc, char** argv) { return Korvane::Cli::Program::Main(argc, argv); }
