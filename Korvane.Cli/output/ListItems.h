#pragma once

#include <string_view>
#include <vector>

#include "Korvane.Cli/json/Json.h"
#include "Korvane.Cli/output/JsonView.h"

namespace Korvane::Cli::Output {

// The items of a list to print: those of a parsed array, or the texts of the items of an array
// that was only checked (Json::ArrayItems), each parsed while it is printed and dropped after,
// so that a long list is never held as one tree.
class ListItems {
  public:
    // Any value: another kind than an array has no items.
    explicit ListItems(const Json::Value& list) : list_(&list) {}
    explicit ListItems(const std::vector<std::string_view>& texts) : texts_(&texts) {}

    std::size_t Size() const { return list_ != nullptr ? list_->Items().size() : texts_->size(); }
    bool Empty() const { return list_ != nullptr ? list_->Items().empty() : texts_->empty(); }
    // The list itself when it is a value of another kind than an array.
    const Json::Value* NotAnArray() const { return list_ != nullptr && !list_->IsArray() ? list_ : nullptr; }
    // The first item; the list must not be empty.
    Json::Value First() const {
        return list_ != nullptr ? list_->Items().front() : Json::Parse(texts_->front());
    }

    template <typename Visit>
    void ForEach(Visit&& visit) const {
        if (list_ != nullptr) {
            for (const Json::Value& item : list_->Items()) visit(item);
            return;
        }
        for (const std::string_view text : *texts_) visit(static_cast<const Json::Value&>(Json::Parse(text)));
    }

    // Each item as it stands: the parsed value, or a view of its checked text, never parsed.
    template <typename Visit>
    void ForEachInPlace(Visit&& visit) const {
        if (list_ != nullptr) {
            for (const Json::Value& item : list_->Items()) visit(item);
            return;
        }
        for (const std::string_view text : *texts_) visit(JsonView(text));
    }

  private:
    const Json::Value* list_ = nullptr;
    const std::vector<std::string_view>* texts_ = nullptr;
};

}  // namespace Korvane::Cli::Output
