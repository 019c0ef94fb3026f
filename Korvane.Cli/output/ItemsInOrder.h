#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "Korvane.Cli/output/ChunkedList.h"
#include "Korvane.Cli/output/JsonView.h"
#include "Korvane.Cli/output/ListItems.h"
#include "Korvane.Cli/output/OutputTarget.h"
#include "Korvane.Cli/output/RenderedNames.h"
#include "Korvane.Cli/output/TextBuffer.h"

namespace Korvane::Cli::Output {

// What a chunk of items is written into, kept for the chunks after it: room whose first `size`
// bytes are the chunk's text, and the names rendered so far.
struct ChunkText {
    std::string room;
    std::size_t size = 0;
    RenderedNames names;
};

// Appends each item of a list through append(buffer, item, index, names, target), in order,
// each item written apart from the others; `target`, when there is one, takes each full block,
// and `append` may hand it blocks inside an item. The checked texts of a list at the top are
// written in chunks, each into a text of its own and on worker threads when the list is long,
// after what `buffer` holds; inside a chunk `append` is given no target.
template <typename Append>
void AppendItemsInOrder(TextBuffer& buffer, const ListItems& items, OutputTarget* target,
                        RenderedNames& names, Append&& append) {
    if (const auto texts = items.ItemTexts(); texts && target != nullptr) {
        buffer.Flush(*target);
        ForEachChunkInSlots<ChunkText>(
            *texts,
            [&append](ChunkText& slot, std::span<const std::string_view> chunk, std::size_t first) {
                // The first time, room the size of the chunk's JSON, about what it is written as, made at
                // once instead of grown step by step.
                if (slot.room.empty()) {
                    std::size_t bytes = 0;
                    for (const std::string_view text : chunk) bytes += text.size();
                    slot.room.resize(bytes);
                }
                TextBuffer run(slot.room, TextBuffer::KeepRoom{});
                for (std::size_t i = 0; i < chunk.size(); ++i)
                    append(run, JsonView(chunk[i]), first + i, slot.names, nullptr);
                slot.size = run.Size();
            },
            [target](const ChunkText& slot) {
                target->Write(std::string_view(slot.room).substr(0, slot.size));
            });
        return;
    }
    std::size_t index = 0;
    items.ForEachInPlace([&](const auto& item) {
        append(buffer, item, index++, names, target);
        buffer.WriteFullBlock(target);
    });
}

}  // namespace Korvane::Cli::Output
