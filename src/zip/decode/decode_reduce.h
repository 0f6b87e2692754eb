// Methods 2-5 (reduce with compression factor 1-4): follower-set coding plus run expansion.
#pragma once

#include <cstdint>

#include "zip/decode/decode_stream.h"

namespace tarvelo::zip {

// Decodes a reduced stream; `factor` is the method number minus 1 (1 to 4).
DecodeStatus Unreduce(ByteSource& source, uint64_t size, int factor, const ByteSink& sink);

}  // namespace tarvelo::zip
