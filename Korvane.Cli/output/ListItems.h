#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "Korvane.Cli/json/Json.h"
#include "Korvane.Cli/output/JsonView.h"

namespace Korvane::Cli::Output {

// The items of a list to print: those of a parsed array, the texts of the items of an array
// that was only checked (Json::ArrayItems), or those of an array read in place. Checked items
// are read where they stand while they are printed, so that a long list is never held as one
// tree.
class ListItems {
  public:
    // Any value: another kind than an array has no items.
    explicit ListItems(const Json::Value& list) : list_(&list) {}
    explicit ListItems(std::span<const std::string_view> texts) : texts_(texts), isTexts_(true) {}
    // An array's view; another kind has no items. The view itself is walked, so that it learns
    // its end for the walk around it.
    explicit ListItems(const JsonView& array) : view_(&array) {}
    explicit ListItems(const JsonView&&) = delete;

    bool Empty() const {
        if (list_ != nullptr) return list_->Items().empty();
        return isTexts_ ? texts_.empty() : !view_->IsArray() || view_->Empty();
    }
    // False for a parsed value or a view of another kind than an array.
    bool IsArray() const {
        if (list_ != nullptr) return list_->IsArray();
        return isTexts_ || view_->IsArray();
    }
    // Calls visit(list) with the parsed value or the view; checked item texts have no such whole.
    template <typename Visit>
    void VisitWhole(Visit&& visit) const {
        if (list_ != nullptr) {
            visit(*list_);
        } else if (!isTexts_) {
            visit(*view_);
        }
    }
    // The first item, parsed; the list must not be empty.
    Json::Value First() const {
        if (list_ != nullptr) return list_->Items().front();
        if (isTexts_) return Json::Parse(texts_.front());
        JsonView::Entries entries(*view_);
        entries.Next();
        return Json::Parse(entries.Value().Raw());
    }

    // The checked texts of the items, which chunks of the list can be printed from on their own;
    // none for a parsed value or a view.
    std::optional<std::span<const std::string_view>> ItemTexts() const {
        if (!isTexts_) return std::nullopt;
        return texts_;
    }

    // Each item as it stands: the parsed value, or a view of its checked text, never parsed.
    template <typename Visit>
    void ForEachInPlace(Visit&& visit) const {
        if (list_ != nullptr) {
            for (const Json::Value& item : list_->Items()) visit(item);
        } else if (isTexts_) {
            for (const std::string_view text : texts_) visit(JsonView(text));
        } else {
            ForEachItem(*view_, visit);
        }
    }

  private:
    const Json::Value* list_ = nullptr;
    std::span<const std::string_view> texts_;
    bool isTexts_ = false;
    const JsonView* view_ = nullptr;
};

}  // namespace Korvane::Cli::Output
