#include <algorithm>
#include <charconv>
#include <cmath>
#include <type_traits>

#include "Korvane.Cli/json/Json.h"

namespace Korvane::Cli::Json {

// Documents of hundreds of thousands of nodes are common; keep a node small and its moves cheap.
static_assert(sizeof(Value) <= 40);
static_assert(std::is_nothrow_move_constructible_v<Value> && std::is_nothrow_move_assignable_v<Value>);

Value::Value(Value&& other) noexcept = default;

Value Value::Bool(bool value) {
    Value v;
    v.data_.emplace<Slot(Kind::Boolean)>(value);
    return v;
}

Value Value::Number(std::int64_t value) {
    return NumberText(std::to_string(value));
}

Value Value::Number(double value) {
    if (!std::isfinite(value)) throw std::invalid_argument("JSON cannot represent a NaN or infinite number.");
    // The shortest digits that read back, in plain decimal between 1e-7 and 1e21 (a price of
    // 1000000 is sent as 1000000, not 1e+06) and with an exponent outside, as JSON writers do.
    const double magnitude = std::fabs(value);
    const bool plain = magnitude == 0 || (magnitude >= 1e-7 && magnitude < 1e21);
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value,
                                      plain ? std::chars_format::fixed : std::chars_format::scientific);
    return NumberText(std::string(buffer, result.ptr));
}

Value Value::NumberText(std::string text) {
    Value v;
    v.data_.emplace<Slot(Kind::Number)>(std::move(text));
    return v;
}

Value Value::String(std::string utf8) {
    Value v;
    v.data_.emplace<Slot(Kind::String)>(std::move(utf8));
    return v;
}

Value Value::Array(std::vector<Value> items) {
    Value v;
    v.data_.emplace<Slot(Kind::Array)>(std::move(items));
    return v;
}

Value Value::Object(std::vector<Member> members) {
    Value v;
    v.data_.emplace<Slot(Kind::Object)>(std::move(members));
    return v;
}

const std::string Value::NoText;
const std::vector<Value> Value::NoItems;
const std::vector<Member> Value::NoMembers;

template <Kind K>
auto& Value::Container() {
    if (IsNull()) data_.emplace<Slot(K)>();
    auto* container = std::get_if<Slot(K)>(&data_);
    if (container == nullptr)
        throw std::logic_error(K == Kind::Array ? "The JSON value is not an array."
                                                : "The JSON value is not an object.");
    return *container;
}

std::vector<Value>& Value::Items() {
    return Container<Kind::Array>();
}

std::vector<Member>& Value::Members() {
    return Container<Kind::Object>();
}

const Value* Value::Find(std::string_view name) const {
    for (const auto& [key, value] : Members())
        if (key == name) return &value;
    return nullptr;
}

Value* Value::Find(std::string_view name) {
    return const_cast<Value*>(static_cast<const Value*>(this)->Find(name));
}

void Value::Set(std::string_view name, Value value) {
    std::vector<Member>& members = Members();
    const auto first = std::find_if(members.begin(), members.end(),
                                    [name](const Member& member) { return member.first == name; });
    if (first == members.end()) {
        members.emplace_back(std::string(name), std::move(value));
        return;
    }
    first->second = std::move(value);
    // A later member of the same name would win with most readers and undo the change.
    members.erase(std::remove_if(std::next(first), members.end(),
                                 [name](const Member& member) { return member.first == name; }),
                  members.end());
}

bool operator==(const Value& a, const Value& b) {
    return a.data_ == b.data_;
}

}  // namespace Korvane::Cli::Json
