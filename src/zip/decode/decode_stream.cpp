// Bit reader and output window shared by the legacy decoders.
#include "zip/decode/decode_stream.h"

namespace tarvelo::zip {

namespace {
constexpr size_t kInputBlock = 32768;
}

BitReader::BitReader(ByteSource& source) : source_(source), buffer_(kInputBlock) {}

void BitReader::Refill(unsigned count) {
    while (held_ < count) {
        if (pos_ == end_ && !inputEnded_) {
            end_ = source_.Read(buffer_.data(), buffer_.size());
            pos_ = 0;
            if (end_ == 0)
                inputEnded_ = true;
        }
        uint64_t byte = 0;
        if (pos_ < end_) {
            byte = buffer_[pos_++];
        } else if (missingBytes_ < 0xFFFFFFu) {
            ++missingBytes_;
        }
        bits_ |= byte << held_;
        held_ += 8;
    }
}

OutputWindow::OutputWindow(uint64_t total, const ByteSink& sink)
    : total_(total), sink_(sink), buffer_(kSize, 0) {}

void OutputWindow::Copy(uint32_t distance, uint32_t length) {
    for (uint32_t i = 0; i < length && written_ < total_; ++i) {
        uint8_t byte = distance <= written_ ? buffer_[(written_ - distance) & kMask] : 0;
        Put(byte);
    }
}

void OutputWindow::Flush() {
    if (written_ == flushed_)
        return;
    // flushed_ always sits on a 32 KiB boundary or at the end, so the pending bytes never wrap.
    sink_(buffer_.data() + (flushed_ & kMask), static_cast<size_t>(written_ - flushed_));
    flushed_ = written_;
}

}  // namespace tarvelo::zip
