#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace Korvane::Fuzz {

inline std::string_view AsText(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// A folder of the run's own, made once and removed when the run ends.
const std::string& ScratchFolder();

// Replaces the file's content.
void WriteFile(const std::string& path, std::string_view content);

}  // namespace Korvane::Fuzz
