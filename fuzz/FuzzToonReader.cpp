// The TOON reader on any text.
#include <cstdint>
#include <stdexcept>

#include "FuzzSupport.h"
#include "Korvane.Cli/input/ToonReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Every failure is an input error of the command; only a crash or a hang is a fault.
    try {
        Korvane::Cli::Input::ToonReader::ToJson(Korvane::Fuzz::AsText(data, size));
    } catch (const std::exception&) {
    }
    return 0;
}
