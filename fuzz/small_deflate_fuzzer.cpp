// Fuzz target: the small-input deflater. Whatever the input (its first kSmallDeflateLimit
// bytes), the stream must fit the promised room, inflate, with zlib, to exactly the input, and
// be about as short as zlib's level 6 makes it.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "zip/compress/small_deflate.h"

// How many bytes the stream may come out longer than zlib's: the two look for matches in their
// own ways, and below 64 bytes no block of its own codes is planned.
constexpr size_t kSlackOverZlib = 8;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tarvelo::zip;
    if (size == 0)
        return 0;
    if (size > kSmallDeflateLimit)
        size = kSmallDeflateLimit;
    // Guard bytes after the promised room show a write past it.
    uint8_t stream[kSmallDeflateBound + 16];
    std::memset(stream, 0xA5, sizeof stream);
    // The first byte also picks the mode: with codes of its own weighed, or the fast one.
    const bool ownCodes = (data[0] & 1) == 0;
    const size_t length = DeflateSmall(data, size, stream, ownCodes);
    for (size_t i = kSmallDeflateBound; i < sizeof stream; ++i) {
        if (stream[i] != 0xA5) {
            std::fprintf(stderr, "wrote past the promised room\n");
            std::abort();
        }
    }
    if (length == 0 || length > kSmallDeflateBound || length > size + 5) {
        std::fprintf(stderr, "stream of %zu bytes for %zu input bytes\n", length, size);
        std::abort();
    }
    uint8_t back[kSmallDeflateLimit + 1];
    z_stream z{};
    if (inflateInit2(&z, -15) != Z_OK)
        std::abort();
    z.next_in = stream;
    z.avail_in = static_cast<uInt>(length);
    z.next_out = back;
    z.avail_out = sizeof back;
    const int rc = inflate(&z, Z_FINISH);
    const bool same = rc == Z_STREAM_END && z.avail_in == 0 && z.total_out == size &&
                      std::memcmp(back, data, size) == 0;
    inflateEnd(&z);
    if (!same) {
        std::fprintf(stderr, "the stream does not inflate to the input (zlib %d)\n", rc);
        std::abort();
    }
    // Nor much longer than zlib's level 6 makes it (its stream without a wrapper).
    uint8_t theirs[kSmallDeflateBound * 2];
    z_stream c{};
    if (deflateInit2(&c, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        std::abort();
    c.next_in = const_cast<uint8_t*>(data);
    c.avail_in = static_cast<uInt>(size);
    c.next_out = theirs;
    c.avail_out = sizeof theirs;
    if (deflate(&c, Z_FINISH) != Z_STREAM_END)
        std::abort();
    const size_t zlibLength = sizeof theirs - c.avail_out;
    deflateEnd(&c);
    if (ownCodes && length > zlibLength + kSlackOverZlib) {
        std::fprintf(stderr, "%zu bytes where zlib level 6 writes %zu\n", length, zlibLength);
        std::abort();
    }
    return 0;
}
