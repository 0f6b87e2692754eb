// Method 6 (implode): sliding dictionary (4 or 8 KiB) with Shannon-Fano coded lengths, distances
// and, optionally, literals.
#pragma once

#include <cstdint>

#include "zip/decode/decode_stream.h"

namespace tarvelo::zip {

// Decodes an imploded stream. `flags` is the entry's general purpose flag word: bit 1 selects
// the 8 KiB dictionary, bit 2 the literal tree.
DecodeStatus Explode(ByteSource& source, uint64_t size, uint16_t flags, const ByteSink& sink);

}  // namespace tarvelo::zip
