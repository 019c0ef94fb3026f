#include "FuzzSupport.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace Korvane::Fuzz {

const std::string& ScratchFolder() {
    static const std::string folder = [] {
        std::string pattern = "/tmp/korvane-fuzz-XXXXXX";
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("no scratch folder");
        return pattern;
    }();
    return folder;
}

void WriteFile(const std::string& path, std::string_view content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace Korvane::Fuzz
