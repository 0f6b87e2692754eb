// Fuzz target: whole buffers at the default level, where bytes that look incompressible are
// stored. Whatever the input, the stream must inflate to exactly the input and cost at most a
// small share more than zlib's level 6 gives the same bytes.
#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "zip/compress/block_deflater.h"

namespace {

size_t ZlibLevel6Size(const uint8_t* data, size_t size) {
    z_stream z{};
    if (deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        std::abort();
    std::vector<uint8_t> out(deflateBound(&z, size));
    z.next_in = const_cast<uint8_t*>(data);
    z.avail_in = static_cast<uInt>(size);
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    if (deflate(&z, Z_FINISH) != Z_STREAM_END)
        std::abort();
    const size_t n = z.total_out;
    deflateEnd(&z);
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tarvelo::zip;
    if (size > (size_t{4} << 20))
        return 0;
    TBlockDeflater deflater;
    TByteBuffer stream;
    deflater.CompressWhole(data, size, 6, stream);

    std::vector<uint8_t> back(size + 1);
    z_stream z{};
    if (inflateInit2(&z, -15) != Z_OK)
        std::abort();
    z.next_in = stream.data();
    z.avail_in = static_cast<uInt>(stream.size());
    z.next_out = back.data();
    z.avail_out = static_cast<uInt>(back.size());
    const int rc = inflate(&z, Z_FINISH);
    const bool same = rc == Z_STREAM_END && z.avail_in == 0 && z.total_out == size &&
                      (size == 0 || std::equal(back.begin(), back.begin() + size, data));
    inflateEnd(&z);
    if (!same) {
        std::fprintf(stderr, "the stream does not inflate to the input (zlib %d)\n", rc);
        std::abort();
    }
    // Storing what deflate would have shrunk by a percent or two is the store test's price (it
    // lets through 1.5% of repeated bytes and a byte entropy just under 8 bits); 5% and a few
    // block headers at most, never the many times larger that a repeated random block once cost.
    const size_t zlib = ZlibLevel6Size(data, size);
    if (stream.size() > zlib + zlib / 20 + 64) {
        std::fprintf(stderr, "%zu bytes where zlib level 6 writes %zu\n", stream.size(), zlib);
        std::abort();
    }
    return 0;
}
