#pragma once

#include <string>
#include <string_view>

#include "Korvane.Cli/platform/Unicode.h"

// UTF-8 to and from the UTF-16 of the Windows wide-character functions. Invalid sequences and
// lone surrogates become U+FFFD, as in every other conversion of the program.
namespace Korvane::Cli::Platform::WideText {

inline std::wstring FromUtf8(std::string_view text) {
    const std::u16string units = Unicode::ToUtf16(text);
    return std::wstring(units.begin(), units.end());
}

inline std::string ToUtf8(std::wstring_view text) {
    const std::u16string units(text.begin(), text.end());
    return Unicode::FromUtf16(units);
}

}  // namespace Korvane::Cli::Platform::WideText
