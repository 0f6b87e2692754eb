// Fuzz target: the small-input deflater. Whatever the input (its first kSmallDeflateLimit
// bytes), the stream must fit the promised room and inflate, with zlib, to exactly the input.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "zip/compress/small_deflate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tarvelo::zip;
    if (size == 0)
        return 0;
    if (size > kSmallDeflateLimit)
        size = kSmallDeflateLimit;
    // Guard bytes after the promised room show a write past it.
    uint8_t stream[kSmallDeflateBound + 16];
    std::memset(stream, 0xA5, sizeof stream);
    const size_t length = DeflateSmall(data, size, stream);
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
    return 0;
}
