#pragma once

#include <charconv>
#include <cstdint>
#include <string>

namespace Korvane::Cli::Http {

// An integer in invariant decimal digits.
inline std::string Decimal(std::int64_t value) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    return std::string(digits, end);
}

}  // namespace Korvane::Cli::Http
