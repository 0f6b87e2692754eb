// TZipStream: the byte stream the encoders and the writer write to and read from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tarvelo::zip {

// An archive part, a temporary file or (later) a memory block sit behind it.
class TZipStream {
  public:
    virtual ~TZipStream() = default;
    // Reads up to `size` bytes; returns the count, 0 at the end or after a read error.
    virtual size_t Read(void* data, size_t size) = 0;
    // Writes all bytes or raises ENotEnoughRoom.
    virtual void Write(const void* data, size_t size) = 0;
    virtual uint64_t Position() const = 0;
    virtual void Seek(uint64_t position) = 0;
    virtual uint64_t Size() = 0;

    void Write(const std::string& bytes) { Write(bytes.data(), bytes.size()); }
    // Reads exactly `size` bytes; false when fewer were available.
    bool ReadFully(void* data, size_t size);
};

}  // namespace tarvelo::zip
