// The checks of a long list read in pieces at once: whatever the text and wherever the cuts fall,
// they answer what reading it in one go answers, each error's message included.
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "Korvane.Cli/json/Json.h"

using namespace Korvane::Cli;

namespace {

// The list and its items, or the error's message.
std::string Answer(std::string_view text, bool paged, Json::Utf8 utf8, const Json::CheckPlan& plan) {
    try {
        std::optional<Json::ListText> list;
        if (paged) {
            list = Json::ResultList(text, utf8, plan);
        } else if (auto items = Json::ArrayItems(text, 8, utf8, plan)) {
            list = Json::ListText{{}, std::move(*items)};
        }
        if (!list) return "none";
        std::string answer(list->array);
        for (const std::string_view item : list->items) answer.append("\n").append(item);
        return answer;
    } catch (const Json::ParseError& error) {
        return error.what();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    // The first byte picks the threads and the checks; the rest is the text.
    const unsigned threads = 2 + (data[0] & 7);
    const bool paged = (data[0] & 8) != 0;
    const auto utf8 = (data[0] & 16) != 0 ? Json::Utf8::Check : Json::Utf8::AlreadyValid;
    const std::string_view text = Korvane::Fuzz::AsText(data + 1, size - 1);
    const std::string whole = Answer(text, paged, utf8, Json::CheckPlan{text.size() + 1, 1});
    if (Answer(text, paged, utf8, Json::CheckPlan{1, threads}) != whole) __builtin_trap();
    return 0;
}
