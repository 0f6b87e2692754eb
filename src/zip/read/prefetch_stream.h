// TPrefetchStream: one stretch of a file read ahead on a worker thread, so that a long entry is
// read while the previous chunk is being inflated.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>

#include "zip/format/byte_buffer.h"
#include "zip/select/lfn_file_stream.h"

namespace tarvelo::zip {

class TWorkerPool;

class TPrefetchStream : public TZipStream {
  public:
    // Reads `length` bytes of `fd` from `start` on `pool` (positioned reads only).
    TPrefetchStream(TWorkerPool& pool, int fd, uint64_t start, uint64_t length);
    // Stops the reader and waits for it.
    ~TPrefetchStream() override;
    TPrefetchStream(const TPrefetchStream&) = delete;
    TPrefetchStream& operator=(const TPrefetchStream&) = delete;

    // Up to `size` bytes in order; 0 at the end of the stretch or where the file ended early.
    size_t Read(void* data, size_t size) override;
    // Read only, front to back.
    void Write(const void* data, size_t size) override;
    uint64_t Position() const override { return start_ + consumed_; }
    void Seek(uint64_t position) override;
    uint64_t Size() override { return start_ + length_; }

  private:
    struct Chunk {
        TByteBuffer data;
        size_t used = 0;
    };
    void ReadAhead();

    int fd_;
    uint64_t start_;
    uint64_t length_;
    uint64_t consumed_ = 0;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Chunk> filled_;  // read, in order
    std::deque<Chunk> empty_;   // to be filled
    bool ended_ = false;        // the reader has read all it will
    bool stopping_ = false;
    bool finished_ = false;  // the reader has returned
    Chunk current_;          // being consumed by Read
};

}  // namespace tarvelo::zip
