#pragma once
// The one loop that copies what a reader gives into a sink through one
// buffer, so memory never grows with what passes through.
#include <cstddef>
#include <span>
#include <utility>

#include "conventions/launcher_error.hpp"

// What a sink wants after a piece.
enum class CopyFlow { more, enough };

// Reads `source` into `buffer` and hands each piece to `sink` until the source
// ends (a read of 0) or the sink has enough; a failing read or sink ends it
// with that error. `source.read(std::span<std::byte>)` returns
// Result<std::size_t>; `sink(std::span<const std::byte>)` returns
// Result<CopyFlow>.
template <typename Source, typename Sink>
Status copy_stream(Source& source, std::span<std::byte> buffer, Sink&& sink) {
    for (;;) {
        auto n = source.read(buffer);
        if (!n) return std::unexpected(std::move(n.error()));
        if (*n == 0) return {};
        Result<CopyFlow> flow = sink(std::span<const std::byte>(buffer.first(*n)));
        if (!flow) return std::unexpected(std::move(flow.error()));
        if (*flow == CopyFlow::enough) return {};
    }
}
