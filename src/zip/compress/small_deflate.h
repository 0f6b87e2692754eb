// DeflateSmall: a complete raw deflate stream for an input of at most a few hundred bytes.
// libdeflate clears about 200 KiB of match-finder tables on every call, which costs more than
// compressing such an input; an archive of many small files spends most of its deflate time
// there. This encoder keeps its tables the size of the input, finds matches with lazy
// evaluation over full hash chains and writes the shortest of three blocks: the fixed Huffman
// codes, codes of its own (planned from the tokens' frequencies, once more without the short
// matches those codes make dear), or the input stored.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tarvelo::zip {

// The longest input DeflateSmall takes.
inline constexpr size_t kSmallDeflateLimit = 256;
// Room DeflateSmall needs for its output (a stored block of the longest input fits as well).
inline constexpr size_t kSmallDeflateBound = kSmallDeflateLimit + kSmallDeflateLimit / 8 + 16;

// Writes the stream for `size` bytes (0 < size <= kSmallDeflateLimit) to `out`, which has room
// for kSmallDeflateBound bytes; returns its length. Without `ownCodes` only the fixed and the
// stored block are weighed: half the time per input, a few percent larger on text.
size_t DeflateSmall(const uint8_t* data, size_t size, uint8_t* out, bool ownCodes = true);

// The lowest compression level at which small inputs get codes of their own.
inline constexpr int kSmallOwnCodesLevel = 4;

}  // namespace tarvelo::zip
