#include <simdjson.h>

#include "Korvane.Cli/json/Json.h"

namespace Korvane::Cli::Json {

namespace {

namespace od = simdjson::ondemand;

[[noreturn]] void Fail(simdjson::error_code error) {
    throw ParseError(std::string("Invalid JSON: ") + simdjson::error_message(error));
}

template <typename T>
T Take(simdjson::simdjson_result<T>&& result) {
    T value;
    if (const auto error = std::move(result).get(value)) Fail(error);
    return value;
}

Value ReadNumber(std::string_view token) {
    // raw_json_token() runs up to the next structural character, trailing blanks included.
    while (!token.empty() && (token.back() == ' ' || token.back() == '\t' || token.back() == '\n' ||
                              token.back() == '\r'))
        token.remove_suffix(1);
    if (!IsNumberText(token)) Fail(simdjson::NUMBER_ERROR);
    return Value::NumberText(std::string(token));
}

Value ReadValue(od::value element, int depth);

Value ReadArray(od::array array, int depth) {
    if (depth > MaxDepth) throw ParseError("Invalid JSON: nesting deeper than " + std::to_string(MaxDepth) + " levels.");
    Value result = Value::Array();
    for (auto item : array) result.Push(ReadValue(Take(std::move(item)), depth + 1));
    return result;
}

Value ReadObject(od::object object, int depth) {
    if (depth > MaxDepth) throw ParseError("Invalid JSON: nesting deeper than " + std::to_string(MaxDepth) + " levels.");
    Value result = Value::Object();
    for (auto field : object) {
        od::field f = Take(std::move(field));
        std::string_view key = Take(f.unescaped_key());
        result.Members().emplace_back(std::string(key), ReadValue(f.value(), depth + 1));
    }
    return result;
}

Value ReadValue(od::value element, int depth) {
    switch (Take(element.type())) {
        case od::json_type::object: return ReadObject(Take(element.get_object()), depth);
        case od::json_type::array: return ReadArray(Take(element.get_array()), depth);
        case od::json_type::string: return Value::String(std::string(Take(element.get_string())));
        case od::json_type::boolean: return Value::Bool(Take(element.get_bool()));
        case od::json_type::null:
            if (!Take(element.is_null())) Fail(simdjson::N_ATOM_ERROR);
            return Value();
        case od::json_type::number: return ReadNumber(element.raw_json_token());
    }
    Fail(simdjson::TAPE_ERROR);
}

bool IsJsonSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

Value ReadDocument(od::document& doc, std::string_view text) {
    switch (Take(doc.type())) {
        case od::json_type::object: return ReadObject(Take(doc.get_object()), 1);
        case od::json_type::array: return ReadArray(Take(doc.get_array()), 1);
        case od::json_type::string: return Value::String(std::string(Take(doc.get_string())));
        case od::json_type::boolean: return Value::Bool(Take(doc.get_bool()));
        case od::json_type::null:
            if (!Take(doc.is_null())) Fail(simdjson::N_ATOM_ERROR);
            return Value();
        case od::json_type::number: {
            // A number alone: reading its token does not consume the document, so take the text.
            std::size_t begin = 0, end = text.size();
            while (begin < end && IsJsonSpace(text[begin])) ++begin;
            while (end > begin && IsJsonSpace(text[end - 1])) --end;
            return ReadNumber(text.substr(begin, end - begin));
        }
    }
    Fail(simdjson::TAPE_ERROR);
}

}  // namespace

Value Parse(std::string_view text) {
    static thread_local od::parser parser;
    const simdjson::padded_string padded(text);
    od::document doc = Take(parser.iterate(padded));
    const bool scalarNumber = Take(doc.type()) == od::json_type::number;
    Value root = ReadDocument(doc, text);
    if (scalarNumber) return root;
    // current_location() answers an error only once the whole text has been consumed.
    const char* trailing = nullptr;
    if (!doc.current_location().get(trailing)) throw ParseError("Invalid JSON: unexpected content after the value.");
    return root;
}

}  // namespace Korvane::Cli::Json
