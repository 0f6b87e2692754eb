// Shared plumbing of the entry decoders: byte source, output sink, LSB-first bit reader and the
// sliding output window used by the legacy methods.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace tarvelo::zip {

// Compressed bytes of one entry. Read returns how many bytes it put into `buffer` (0 at the end).
class ByteSource {
  public:
    virtual ~ByteSource() = default;
    virtual size_t Read(uint8_t* buffer, size_t capacity) = 0;
};

// Receives decoded bytes in order, in blocks of at most 32,768 bytes.
using ByteSink = std::function<void(const uint8_t* data, size_t size)>;

enum class DecodeStatus {
    Done,        // the recorded number of bytes was produced
    InputEnded,  // the compressed data ran out first
    BadData,     // the compressed data is not a valid stream of the method
};

// Reads bits least significant first, as every ZIP method packs them. Past the end of the input
// it delivers zero bits and counts them, so a decoder never blocks on a short stream.
class BitReader {
  public:
    explicit BitReader(ByteSource& source);

    // Up to 24 bits.
    uint32_t Bits(unsigned count) {
        if (held_ < count)
            Refill(count);
        uint32_t value = bits_ & ((1u << count) - 1);
        bits_ >>= count;
        held_ -= count;
        return value;
    }
    // Looks at up to 24 bits without consuming them.
    uint32_t Peek(unsigned count) {
        if (held_ < count)
            Refill(count);
        return bits_ & ((1u << count) - 1);
    }
    void Skip(unsigned count) {
        bits_ >>= count;
        held_ -= count;
    }
    // True once more than a few bytes beyond the end of the input have been consumed.
    bool Overrun() const { return 8ull * missingBytes_ > held_ + 8ull * kSlackBytes; }

  private:
    static constexpr unsigned kSlackBytes = 2;
    void Refill(unsigned count);

    ByteSource& source_;
    std::vector<uint8_t> buffer_;
    size_t pos_ = 0;
    size_t end_ = 0;
    bool inputEnded_ = false;
    uint64_t bits_ = 0;
    unsigned held_ = 0;
    unsigned missingBytes_ = 0;
};

// The last 64 KiB of output, for back references, flushed to the sink every 32 KiB. Bytes before
// the start of the output read as zero, as the legacy methods define.
class OutputWindow {
  public:
    OutputWindow(uint64_t total, const ByteSink& sink);

    uint64_t Remaining() const { return total_ - written_; }
    bool Full() const { return written_ == total_; }

    void Put(uint8_t byte) {
        buffer_[written_ & kMask] = byte;
        ++written_;
        if ((written_ & kFlushMask) == 0 || written_ == total_)
            Flush();
    }
    // Copies `length` bytes from `distance` back (distance >= 1), stopping at the total size.
    void Copy(uint32_t distance, uint32_t length);

  private:
    // Hands the pending bytes to the sink; called on 32 KiB boundaries and at the end only.
    void Flush();

    static constexpr uint64_t kSize = 65536;
    static constexpr uint64_t kMask = kSize - 1;
    static constexpr uint64_t kFlushMask = 32768 - 1;

    uint64_t total_;
    const ByteSink& sink_;
    std::vector<uint8_t> buffer_;
    uint64_t written_ = 0;
    uint64_t flushed_ = 0;
};

}  // namespace tarvelo::zip
