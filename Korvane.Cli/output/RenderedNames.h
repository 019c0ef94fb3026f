#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "Korvane.Cli/output/TextBuffer.h"

namespace Korvane::Cli::Output {

// Member names as a writer renders them, kept by their place (nesting depth and position in
// their object): the items of a list mostly repeat their names, so each is rendered once.
class RenderedNames {
  public:
    // The rendering of `name` at this place, valid until the next call; `render(out, name)`
    // appends it when the name there differs from the last one.
    template <typename Render>
    [[gnu::always_inline]] std::string_view Get(std::size_t depth, std::size_t position,
                                                std::string_view name, Render render) {
        if (depth >= MaxDepth || position >= MaxPosition || name.size() > MaxName) {
            other_.clear();
            render(other_, name);
            return other_;
        }
        // One lookup per name in a table of all places down to the deepest met so far, which
        // grows by whole depths: a writer of a few levels makes a few of them.
        const std::size_t index = depth * MaxPosition + position;
        if (index >= places_.size()) [[unlikely]]
            places_.resize((depth + 1) * MaxPosition);
        Place& place = places_[index];
        if (!place.kept || !SmallText::Equal(place.name, name)) {
            place.name.assign(name);
            place.rendered.clear();
            render(place.rendered, name);
            place.kept = true;
        }
        return place.rendered;
    }

  private:
    // Places kept; deeper, later or longer names are rendered each time, so the memory stays small.
    static constexpr std::size_t MaxDepth = 16, MaxPosition = 64, MaxName = 64;
    struct Place {
        bool kept = false;
        std::string name, rendered;
    };
    std::vector<Place> places_;
    std::string other_;
};

}  // namespace Korvane::Cli::Output
