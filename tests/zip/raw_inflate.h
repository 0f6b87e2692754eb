// Raw deflate streams inflated by zlib, for tests that check what a deflater wrote.
#pragma once

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace tarvelo::test {

// Inflates `length` bytes into at most `capacity` bytes; `complete` tells whether the stream
// ended exactly at its last byte.
inline std::string ZlibRawInflate(const uint8_t* stream, size_t length, size_t capacity,
                                  bool& complete) {
    std::string out(capacity, '\0');
    z_stream z{};
    EXPECT_EQ(inflateInit2(&z, -15), Z_OK);
    z.next_in = const_cast<uint8_t*>(stream);
    z.avail_in = static_cast<uInt>(length);
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    complete = inflate(&z, Z_FINISH) == Z_STREAM_END && z.avail_in == 0;
    out.resize(z.total_out);
    inflateEnd(&z);
    return out;
}

}  // namespace tarvelo::test
