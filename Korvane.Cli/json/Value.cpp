#include <charconv>
#include <cmath>

#include "Korvane.Cli/json/Json.h"

namespace Korvane::Cli::Json {

Value Value::Bool(bool value) {
    Value v;
    v.kind_ = Kind::Boolean;
    v.boolean_ = value;
    return v;
}

Value Value::Number(std::int64_t value) {
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return NumberText(std::string(buffer, result.ptr));
}

Value Value::Number(double value) {
    if (!std::isfinite(value)) throw std::invalid_argument("JSON cannot represent a NaN or infinite number.");
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return NumberText(std::string(buffer, result.ptr));
}

Value Value::NumberText(std::string text) {
    Value v;
    v.kind_ = Kind::Number;
    v.text_ = std::move(text);
    return v;
}

Value Value::String(std::string utf8) {
    Value v;
    v.kind_ = Kind::String;
    v.text_ = std::move(utf8);
    return v;
}

Value Value::Array(std::vector<Value> items) {
    Value v;
    v.kind_ = Kind::Array;
    v.items_ = std::move(items);
    return v;
}

Value Value::Object(std::vector<Member> members) {
    Value v;
    v.kind_ = Kind::Object;
    v.members_ = std::move(members);
    return v;
}

const Value* Value::Find(std::string_view name) const {
    for (const auto& [key, value] : members_)
        if (key == name) return &value;
    return nullptr;
}

Value* Value::Find(std::string_view name) {
    return const_cast<Value*>(static_cast<const Value*>(this)->Find(name));
}

void Value::Set(std::string_view name, Value value) {
    if (Value* existing = Find(name)) {
        *existing = std::move(value);
        return;
    }
    members_.emplace_back(std::string(name), std::move(value));
}

bool operator==(const Value& a, const Value& b) {
    if (a.kind_ != b.kind_) return false;
    switch (a.kind_) {
        case Kind::Null: return true;
        case Kind::Boolean: return a.boolean_ == b.boolean_;
        case Kind::Number:
        case Kind::String: return a.text_ == b.text_;
        case Kind::Array: return a.items_ == b.items_;
        case Kind::Object: return a.members_ == b.members_;
    }
    return false;
}

namespace {
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

bool IsIntegerText(std::string_view text) {
    std::size_t i = (!text.empty() && text[0] == '-') ? 1 : 0;
    if (i == text.size()) return false;
    for (; i < text.size(); ++i)
        if (!IsDigit(text[i])) return false;
    return true;
}

bool IsNumberText(std::string_view text) {
    std::size_t i = 0;
    const std::size_t n = text.size();
    if (i < n && text[i] == '-') ++i;
    if (i == n) return false;
    if (text[i] == '0') {
        ++i;
    } else if (IsDigit(text[i])) {
        while (i < n && IsDigit(text[i])) ++i;
    } else {
        return false;
    }
    if (i < n && text[i] == '.') {
        ++i;
        if (i == n || !IsDigit(text[i])) return false;
        while (i < n && IsDigit(text[i])) ++i;
    }
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
        if (i == n || !IsDigit(text[i])) return false;
        while (i < n && IsDigit(text[i])) ++i;
    }
    return i == n;
}

}  // namespace Korvane::Cli::Json
