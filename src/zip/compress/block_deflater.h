// TBlockDeflater: the deflate work one worker thread does, reusing its compressors: whole
// buffers and the blocks of one long stream through libdeflate, and zlib for what libdeflate
// cannot do.
#pragma once

#include <zlib.h>

#include <cstddef>
#include <cstdint>

#include "zip/format/byte_buffer.h"

struct libdeflate_compressor;

namespace tarvelo::zip {

// How much of the data before a block primes its compressor (the whole deflate window).
inline constexpr size_t kDeflateWindow = 32768;

class TBlockDeflater {
  public:
    TBlockDeflater() = default;
    ~TBlockDeflater();
    TBlockDeflater(const TBlockDeflater&) = delete;
    TBlockDeflater& operator=(const TBlockDeflater&) = delete;

    // `size` bytes as one complete raw deflate stream; bytes that would not deflate, up to the
    // default level, as stored blocks. Raises EZCompressionError.
    void CompressWhole(const uint8_t* data, size_t size, int level, TByteBuffer& out);

    // One block of a longer raw deflate stream. A block other than the last ends on a byte
    // boundary (as after a sync flush), so blocks deflated apart join into one valid stream; the
    // last one ends the stream. At the levels libdeflate serves, each block is deflated on its
    // own; otherwise zlib deflates it primed with the `dictSize` bytes before it. A block that
    // would not deflate is stored as CompressWhole stores. Raises EZCompressionError.
    void CompressBlock(const uint8_t* dict, size_t dictSize, const uint8_t* data, size_t size,
                       bool last, int level, TByteBuffer& out);

    // Whether whole-buffer compression serves this level (zlib takes the others, and rejects
    // what it does not know as it always did).
    static bool WholeBufferLevel(int level) { return level >= 1 && level <= 9; }

  private:
    // CompressWhole without the test for bytes that would not deflate.
    void Deflate(const uint8_t* data, size_t size, int level, TByteBuffer& out);
    // Turns one complete libdeflate stream into a non-final piece of a longer stream; false
    // when its blocks could not be traced (zlib then deflates the block).
    bool EndWithSyncMarker(TByteBuffer& out, size_t inputSize);
    void CompressBlockZlib(const uint8_t* dict, size_t dictSize, const uint8_t* data, size_t size,
                           bool last, int level, TByteBuffer& out);

    libdeflate_compressor* whole_ = nullptr;
    int wholeLevel_ = 0;
    z_stream zs_{};
    bool zsReady_ = false;
    int zsLevel_ = 0;
};

}  // namespace tarvelo::zip
