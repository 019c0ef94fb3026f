#pragma once

#include <cstddef>

#include "Korvane.Cli/output/ListItems.h"
#include "Korvane.Cli/output/OutputTarget.h"
#include "Korvane.Cli/output/RenderedNames.h"
#include "Korvane.Cli/output/TextBuffer.h"

namespace Korvane::Cli::Output {

// Appends each item of a list to `buffer` through append(buffer, item, index, names, target), in
// order, handing each full block on to `target` when there is one; `append` may hand on blocks
// inside an item through the target it is given. Each item is written apart from the others, so
// that the texts of a long list can be written a run at a time.
template <typename Append>
void AppendItemsInOrder(TextBuffer& buffer, const ListItems& items, OutputTarget* target,
                        RenderedNames& names, Append&& append) {
    std::size_t index = 0;
    items.ForEachInPlace([&](const auto& item) {
        append(buffer, item, index++, names, target);
        buffer.WriteFullBlock(target);
    });
}

}  // namespace Korvane::Cli::Output
