// TStreamInflater: raw deflate decoded piece by piece, for entries too large to hold whole. It
// uses ISA-L's inflate, which decodes long streams about twice as fast as zlib's here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

struct inflate_state;

namespace tarvelo::zip {

class TStreamInflater {
  public:
    enum class Status {
        More,   // the stream goes on: give more input or more room
        End,    // the final block is decoded and all of it handed out
        Error,  // the data is not a valid deflate stream
    };

    TStreamInflater();
    ~TStreamInflater();
    TStreamInflater(const TStreamInflater&) = delete;
    TStreamInflater& operator=(const TStreamInflater&) = delete;

    // Starts a new stream with no input yet (the state is reused, nothing is allocated).
    void Reset();
    // The next piece of packed bytes; the previous one must be used up (InputLeft() == 0).
    void SetInput(const uint8_t* data, size_t size);
    size_t InputLeft() const;
    // Decodes into `out`, at most `capacity` bytes; `produced` tells how many were written.
    Status Decode(uint8_t* out, size_t capacity, size_t& produced);

  private:
    std::unique_ptr<inflate_state> state_;
};

}  // namespace tarvelo::zip
