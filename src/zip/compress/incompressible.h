// LooksIncompressible: whether deflating a buffer would be time spent for nothing. Photos,
// videos and archives inside a backed-up folder deflate by less than 1%, at the same speed as
// text that deflates to a third; storing them takes no time at all. The test is cheap and
// deliberately cautious: bytes that deflate by a few percent are still deflated.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tarvelo::zip {

// Below this size the test is not made: compressing is cheap enough.
inline constexpr size_t kIncompressibleProbeMin = size_t{16} << 10;

// True only when the bytes at the start, in the middle and at the end, and all of them taken
// together, use every byte value about equally often (as compressed or encrypted data does),
// and the buffer holds no repeats a deflater would find (random bytes written twice look
// random, but deflate to half).
bool LooksIncompressible(const uint8_t* data, size_t size);

}  // namespace tarvelo::zip
