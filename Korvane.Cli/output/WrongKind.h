#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "Korvane.Cli/json/Json.h"
#include "Korvane.Cli/output/JsonView.h"

namespace Korvane::Cli::Output {

// The invalid-operation error of a writer given an element of a kind it cannot print, for a
// parsed value or a view alike.
template <typename Node>
std::string_view KindName(const Node& value) {
    switch (KindOf(value)) {
        case Json::Kind::Object:
            return "Object";
        case Json::Kind::Array:
            return "Array";
        case Json::Kind::String:
            return "String";
        case Json::Kind::Number:
            return "Number";
        case Json::Kind::Boolean:
            return value.AsBool() ? "True" : "False";
        case Json::Kind::Null:
            break;
    }
    return "Null";
}

template <typename Node>
[[noreturn]] void ThrowWrongKind(std::string_view required, const Node& actual) {
    throw std::logic_error("The requested operation requires an element of type " + std::string(required) +
                           ", but the target element has type '" + std::string(KindName(actual)) + "'.");
}

}  // namespace Korvane::Cli::Output
