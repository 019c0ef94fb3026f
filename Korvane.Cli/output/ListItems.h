#pragma once

#include <string_view>
#include <vector>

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
    explicit ListItems(const std::vector<std::string_view>& texts) : texts_(&texts) {}
    // An array's view; another kind has no items. The view itself is walked, so that it learns
    // its end for the walk around it.
    explicit ListItems(const JsonView& array) : view_(&array) {}
    explicit ListItems(const JsonView&&) = delete;

    bool Empty() const {
        if (list_ != nullptr) return list_->Items().empty();
        return texts_ != nullptr ? texts_->empty() : !view_->IsArray() || view_->Empty();
    }
    // False for a parsed value or a view of another kind than an array.
    bool IsArray() const {
        if (list_ != nullptr) return list_->IsArray();
        return texts_ != nullptr || view_->IsArray();
    }
    // Calls visit(list) with the parsed value or the view; checked item texts have no such whole.
    template <typename Visit>
    void VisitWhole(Visit&& visit) const {
        if (list_ != nullptr) {
            visit(*list_);
        } else if (texts_ == nullptr) {
            visit(*view_);
        }
    }
    // The first item, parsed; the list must not be empty.
    Json::Value First() const {
        if (list_ != nullptr) return list_->Items().front();
        if (texts_ != nullptr) return Json::Parse(texts_->front());
        JsonView::Entries entries(*view_);
        entries.Next();
        return Json::Parse(entries.Value().Raw());
    }

    // Each item as it stands: the parsed value, or a view of its checked text, never parsed.
    template <typename Visit>
    void ForEachInPlace(Visit&& visit) const {
        if (list_ != nullptr) {
            for (const Json::Value& item : list_->Items()) visit(item);
        } else if (texts_ != nullptr) {
            for (const std::string_view text : *texts_) visit(JsonView(text));
        } else {
            ForEachItem(*view_, visit);
        }
    }

  private:
    const Json::Value* list_ = nullptr;
    const std::vector<std::string_view>* texts_ = nullptr;
    const JsonView* view_ = nullptr;
};

}  // namespace Korvane::Cli::Output
