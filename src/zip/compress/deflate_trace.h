// TraceDeflateBlocks: where the blocks of a raw deflate stream lie, found by walking its codes
// without producing any output. Joining streams deflated apart needs the bit where the last
// block begins (to clear its final mark) and the bit where the stream ends; a full inflate
// would find both, at several times the cost.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tarvelo::zip {

struct TDeflateTrace {
    uint64_t lastBlockBit = 0;  // the first bit of the block marked final
    uint64_t endBit = 0;        // the bit after the final block's end-of-block code
    uint64_t produced = 0;      // bytes the stream decodes to
};

// Walks the stream in `data` up to the end of its final block. False when the bytes are not a
// complete deflate stream within `size` bytes, or the stream would decode to more than
// `maxProduced` bytes. Distances are not checked against the bytes before them.
bool TraceDeflateBlocks(const uint8_t* data, size_t size, uint64_t maxProduced,
                        TDeflateTrace& trace);

}  // namespace tarvelo::zip
