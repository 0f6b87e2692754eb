// Method 1 (shrink): dynamic LZW with 9- to 13-bit codes and partial clearing.
#pragma once

#include <cstdint>

#include "zip/decode/decode_stream.h"

namespace tarvelo::zip {

// Decodes a shrunk stream into exactly `size` bytes (fewer when it fails).
DecodeStatus Unshrink(ByteSource& source, uint64_t size, const ByteSink& sink);

}  // namespace tarvelo::zip
