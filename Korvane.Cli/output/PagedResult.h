#pragma once

#include <string>
#include <string_view>

#include "Korvane.Cli/json/Json.h"
#include "Korvane.Cli/output/JsonView.h"
#include "Korvane.Cli/output/ListItems.h"

namespace Korvane::Cli::Output {

// An object at the top whose list the reader has found (Json::ResultList), as a paged result
// holds its page. The object is read from a copy of its text with an empty array in the list's
// place, so that walking its members never scans the list again to find its end; the writers
// print the items from their bounds in that place.
class PagedResult {
  public:
    // `list` was found in `text` and outlives this.
    PagedResult(std::string_view text, const Json::ListText& list)
        : items_(list.items),
          listOffset_(static_cast<std::size_t>(list.array.data() - text.data())),
          text_(std::string(text.substr(0, listOffset_))
                    .append("[]")
                    .append(text.substr(listOffset_ + list.array.size()))),
          root_(text_) {}
    PagedResult(const PagedResult&) = delete;
    PagedResult& operator=(const PagedResult&) = delete;

    // The object, its list left empty.
    const JsonView& Root() const { return root_; }
    // Whether a member's value read from Root() stands in the list's place.
    bool IsList(const JsonView& value) const {
        // Only an array's end is looked for: the place holds an empty one.
        return value.IsArray() && value.Raw().data() == text_.data() + listOffset_;
    }
    const ListItems& Items() const { return items_; }

  private:
    const ListItems items_;
    const std::size_t listOffset_;
    const std::string text_;
    const JsonView root_;
};

}  // namespace Korvane::Cli::Output
