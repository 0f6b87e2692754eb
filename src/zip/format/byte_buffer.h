// TByteBuffer: a growable byte block without the zero fill of std::vector, so buffers that are
// reused across entries cost nothing to resize.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace tarvelo::zip {

class TByteBuffer {
  public:
    uint8_t* data() { return data_.get(); }
    const uint8_t* data() const { return data_.get(); }
    size_t size() const { return size_; }
    size_t capacity() const { return capacity_; }

    // Keeps the first min(old, new) bytes.
    void Resize(size_t size) {
        if (size > capacity_) {
            size_t cap = std::max(size, capacity_ + capacity_ / 2);
            std::unique_ptr<uint8_t[]> grown(new uint8_t[cap]);
            if (size_ > 0)
                std::memcpy(grown.get(), data_.get(), size_);
            data_ = std::move(grown);
            capacity_ = cap;
        }
        size_ = size;
    }
    // Empties the buffer and keeps its memory.
    void Clear() { size_ = 0; }
    void Release() {
        data_.reset();
        size_ = capacity_ = 0;
    }

  private:
    std::unique_ptr<uint8_t[]> data_;
    size_t size_ = 0;
    size_t capacity_ = 0;
};

}  // namespace tarvelo::zip
