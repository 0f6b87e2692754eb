// The read-ahead stream: a few chunks travel between the reader task and the consumer.
#include "zip/read/prefetch_stream.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "zip/compress/worker_pool.h"

namespace tarvelo::zip {

namespace {

// Chunks large enough to make a read cheap, few enough to keep memory small.
constexpr size_t kChunkSize = size_t{1} << 20;
constexpr int kChunks = 4;

}  // namespace

TPrefetchStream::TPrefetchStream(TWorkerPool& pool, int fd, uint64_t start, uint64_t length)
    : fd_(fd), start_(start), length_(length) {
    for (int i = 0; i < kChunks; ++i)
        empty_.emplace_back();
    pool.Submit([this] { ReadAhead(); });
}

TPrefetchStream::~TPrefetchStream() {
    std::unique_lock<std::mutex> lock(mutex_);
    stopping_ = true;
    changed_.notify_all();
    changed_.wait(lock, [this] { return finished_; });
}

void TPrefetchStream::ReadAhead() {
    uint64_t offset = start_;
    uint64_t left = length_;
    std::unique_lock<std::mutex> lock(mutex_);
    while (left > 0 && !stopping_) {
        changed_.wait(lock, [this] { return stopping_ || !empty_.empty(); });
        if (stopping_)
            break;
        Chunk chunk = std::move(empty_.front());
        empty_.pop_front();
        lock.unlock();
        const size_t want = static_cast<size_t>(std::min<uint64_t>(left, kChunkSize));
        chunk.data.Resize(want);
        size_t have = 0;
        while (have < want) {
            ssize_t n = ::pread(fd_, chunk.data.data() + have, want - have,
                                static_cast<off_t>(offset + have));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            have += static_cast<size_t>(n);
        }
        chunk.data.Resize(have);
        chunk.used = 0;
        offset += have;
        left = have < want ? 0 : left - have;  // a short read ends the stretch early
        lock.lock();
        filled_.push_back(std::move(chunk));
        changed_.notify_all();
    }
    ended_ = true;
    finished_ = true;
    changed_.notify_all();
}

size_t TPrefetchStream::Read(void* data, size_t size) {
    auto* out = static_cast<uint8_t*>(data);
    size_t done = 0;
    while (done < size) {
        if (current_.used == current_.data.size()) {
            std::unique_lock<std::mutex> lock(mutex_);
            if (current_.data.capacity() > 0) {
                empty_.push_back(std::move(current_));
                current_ = Chunk();
                changed_.notify_all();
            }
            changed_.wait(lock, [this] { return !filled_.empty() || ended_; });
            if (filled_.empty())
                break;
            current_ = std::move(filled_.front());
            filled_.pop_front();
            if (current_.data.size() == 0)
                break;
        }
        size_t n = std::min(size - done, current_.data.size() - current_.used);
        std::memcpy(out + done, current_.data.data() + current_.used, n);
        current_.used += n;
        done += n;
    }
    consumed_ += done;
    return done;
}

void TPrefetchStream::Write(const void*, size_t) {
    throw std::logic_error("TPrefetchStream is read only");
}

void TPrefetchStream::Seek(uint64_t position) {
    if (position != Position())
        throw std::logic_error("TPrefetchStream reads front to back only");
}

}  // namespace tarvelo::zip
