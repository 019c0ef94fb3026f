// What the TOON writer writes, the TOON reader reads back as the same value.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#include "FuzzSupport.h"
#include "Korvane.Cli/input/ToonReader.h"
#include "Korvane.Cli/json/Json.h"
#include "Korvane.Cli/output/ToonWriter.h"

using namespace Korvane::Cli;
using Json::Kind;

namespace {

// What TOON cannot carry by design: a number beyond the range of a double, and a name twice in
// one object (the reader keeps the last).
bool Representable(const Json::Value& value) {
    switch (value.GetKind()) {
        case Kind::Number:
            // strtod turns a number too large for a double into infinity, so 1e999 is refused
            // here. One too small comes back as zero or close to it and passes.
            return std::isfinite(std::strtod(value.Text().c_str(), nullptr));
        case Kind::Array:
            for (const Json::Value& item : value.Items())
                if (!Representable(item)) return false;
            return true;
        case Kind::Object: {
            // Each object has its own set, so {"a":{"a":1}} passes while {"a":1,"a":2} does not.
            std::set<std::string> names;
            for (const auto& [name, member] : value.Members())
                if (!names.insert(name).second || !Representable(member)) return false;
            return true;
        }
        default:
            return true;
    }
}

// Equal values; numbers by their value, since a number's text may change its form (12.50, 12.5).
bool Same(const Json::Value& a, const Json::Value& b) {
    if (a.GetKind() != b.GetKind()) return false;
    switch (a.GetKind()) {
        case Kind::Number:
            // Exact equality with no tolerance: the writer has to keep enough digits to give the
            // same double again.
            return std::strtod(a.Text().c_str(), nullptr) == std::strtod(b.Text().c_str(), nullptr);
        case Kind::String:
            return a.Text() == b.Text();
        case Kind::Boolean:
            return a.AsBool() == b.AsBool();
        case Kind::Array: {
            if (a.Items().size() != b.Items().size()) return false;
            for (std::size_t i = 0; i < a.Items().size(); ++i)
                if (!Same(a.Items()[i], b.Items()[i])) return false;
            return true;
        }
        case Kind::Object: {
            if (a.Members().size() != b.Members().size()) return false;
            // Members are compared by position, so a changed order counts as a difference too.
            for (std::size_t i = 0; i < a.Members().size(); ++i)
                if (a.Members()[i].first != b.Members()[i].first ||
                    !Same(a.Members()[i].second, b.Members()[i].second))
                    return false;
            return true;
        }
        case Kind::Null:
            return true;
    }
    // The listed kinds have all returned by now; this gives the function a value on the path past
    // the switch.
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Json::Value original;
    try {
        original = Json::Parse(Korvane::Fuzz::AsText(data, size));
    } catch (const Json::ParseError&) {
        return 0;
    }
    if (!Representable(original)) return 0;
    const std::string toon = Output::ToonWriter::Write(original);
    std::string failure;
    try {
        if (Same(Json::Parse(Input::ToonReader::ToJson(toon)), original)) return 0;
        failure = Input::ToonReader::ToJson(toon);
    } catch (const std::exception& error) {
        failure = std::string("error: ") + error.what();
    }
    std::fprintf(stderr, "TOON:\n%s\nwritten from: %s\nread back: %s\n", toon.c_str(),
                 Json::ToCompact(original).c_str(), failure.c_str());
    std::abort();
}
