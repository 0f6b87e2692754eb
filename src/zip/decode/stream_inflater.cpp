// Piecewise raw inflate over ISA-L.
#include "zip/decode/stream_inflater.h"

#include <isa-l/igzip_lib.h>

#include <algorithm>
#include <limits>

namespace tarvelo::zip {

TStreamInflater::TStreamInflater() : state_(std::make_unique<inflate_state>()) {
    isal_inflate_init(state_.get());
    state_->crc_flag = ISAL_DEFLATE;  // raw deflate; the caller keeps its own CRC
}

TStreamInflater::~TStreamInflater() = default;

void TStreamInflater::Reset() {
    isal_inflate_reset(state_.get());
    state_->crc_flag = ISAL_DEFLATE;
    state_->next_in = nullptr;
    state_->avail_in = 0;
}

void TStreamInflater::SetInput(const uint8_t* data, size_t size) {
    state_->next_in = const_cast<uint8_t*>(data);  // ISA-L only reads it
    state_->avail_in = static_cast<uint32_t>(size);
}

size_t TStreamInflater::InputLeft() const {
    return state_->avail_in;
}

TStreamInflater::Status TStreamInflater::Decode(uint8_t* out, size_t capacity, size_t& produced) {
    capacity = std::min<size_t>(capacity, std::numeric_limits<uint32_t>::max());
    state_->next_out = out;
    state_->avail_out = static_cast<uint32_t>(capacity);
    const int rc = isal_inflate(state_.get());
    produced = capacity - state_->avail_out;
    if (rc < 0)
        return Status::Error;
    return state_->block_state == ISAL_BLOCK_FINISH ? Status::End : Status::More;
}

}  // namespace tarvelo::zip
