// Decoding ahead on the workers: positioned reads of the local header and the packed bytes, then
// libdeflate over the whole entry at once.
#include "zip/decode_ahead.h"

#include <libdeflate.h>
#include <unistd.h>

#include <cerrno>

#include "zip/byte_io.h"
#include "zip/worker_pool.h"
#include "zip/zip_types.h"

namespace tarvelo::zip {

namespace {

// Enough entries ahead to keep every worker busy on tiny files, and a bound on decoded bytes
// waiting to be written out.
constexpr int kMaxPending = 64;
constexpr uint64_t kMaxHeldBytes = uint64_t{16} << 20;
constexpr size_t kMaxSpare = 8;

constexpr uint16_t kFlagStrongEncryption = 0x0040;

// Per worker: the decompressor and the buffers, reused across entries.
struct WorkerState {
    libdeflate_decompressor* inflater = libdeflate_alloc_decompressor();
    TByteBuffer packed;
    TByteBuffer scratch;  // output that nobody keeps
    ~WorkerState() { libdeflate_free_decompressor(inflater); }
};

WorkerState& ThisWorker() {
    static thread_local WorkerState state;
    return state;
}

bool ReadAt(int fd, uint8_t* data, size_t size, uint64_t offset) {
    while (size > 0) {
        ssize_t n = ::pread(fd, data, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
        offset += static_cast<uint64_t>(n);
    }
    return true;
}

uint16_t Le16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

}  // namespace

TDecodeAhead::TDecodeAhead(TWorkerPool* pool, int archiveFd, size_t entryLimit)
    : pool_(pool), fd_(archiveFd), entryLimit_(entryLimit) {}

TDecodeAhead::~TDecodeAhead() {
    std::unique_lock<std::mutex> lock(mutex_);
    stopping_ = true;
    changed_.wait(lock, [this] { return unfinished_ == 0; });
}

bool TDecodeAhead::Suits(const TZipHeaderInfo& entry) const {
    return fd_ >= 0 && !entry.IsFolderEntry() && !entry.SizesUnknown && !entry.IsEncrypted() &&
           (entry.Flags & kFlagStrongEncryption) == 0 &&
           (entry.CompressionMethod == kMethodStored ||
            entry.CompressionMethod == kMethodDeflated) &&
           entry.CompressedSize() <= entryLimit_ && entry.UncompressedSize() <= entryLimit_;
}

bool TDecodeAhead::HasRoom() const {
    return pending_ < kMaxPending && heldBytes_ < kMaxHeldBytes;
}

std::shared_ptr<TDecodeJob> TDecodeAhead::Start(const TZipHeaderInfo& entry, bool keepOutput) {
    auto job = std::make_shared<TDecodeJob>();
    job->entry = &entry;
    job->keepOutput = keepOutput;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (keepOutput && !spare_.empty()) {
            job->output = std::move(spare_.back());
            spare_.pop_back();
        }
    }
    ++pending_;
    if (keepOutput)
        heldBytes_ += entry.UncompressedSize();
    if (pool_ == nullptr)
        return job;  // decoded in Wait
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++unfinished_;
    }
    pool_->Submit([this, job] {
        bool skip;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            skip = stopping_;
        }
        if (!skip)
            Run(*job);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            job->done = true;
            --unfinished_;
        }
        changed_.notify_all();
    });
    return job;
}

void TDecodeAhead::Run(TDecodeJob& job) {
    const TZipHeaderInfo& entry = *job.entry;
    WorkerState& w = ThisWorker();
    uint8_t local[kLocalHeaderSize];
    if (!ReadAt(fd_, local, sizeof local, entry.RelativeOffset()) ||
        LoadU32(local) != kLocalSignature) {
        job.state = TDecodeJob::State::NoLocalHeader;
        return;
    }
    job.dataStart = entry.RelativeOffset() + kLocalHeaderSize + Le16(local + 26) + Le16(local + 28);

    const size_t packedSize = static_cast<size_t>(entry.CompressedSize());
    const size_t size = static_cast<size_t>(entry.UncompressedSize());
    TByteBuffer& out = job.keepOutput ? job.output : w.scratch;
    if (entry.CompressionMethod == kMethodStored) {
        // Stored bytes are their own output; sizes that disagree are the caller's to report.
        if (packedSize != size)
            return;
        out.Resize(size);
        if (!ReadAt(fd_, out.data(), size, job.dataStart))
            return;
    } else {
        w.packed.Resize(packedSize);
        if (!ReadAt(fd_, w.packed.data(), packedSize, job.dataStart))
            return;
        out.Resize(size);
        size_t produced = 0;
        libdeflate_result rc = libdeflate_deflate_decompress(
            w.inflater, w.packed.data(), packedSize, out.data(), size, &produced);
        if (rc != LIBDEFLATE_SUCCESS || produced != size)
            return;
    }
    job.crc = size == 0 ? 0 : libdeflate_crc32(0, out.data(), size);
    job.state = TDecodeJob::State::Decoded;
}

void TDecodeAhead::Wait(TDecodeJob& job) {
    if (pool_ == nullptr) {
        Run(job);
        job.done = true;
    }
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return job.done; });
    }
    --pending_;
}

void TDecodeAhead::Finish(TDecodeJob& job) {
    if (!job.keepOutput)
        return;
    heldBytes_ -= job.entry->UncompressedSize();
    std::lock_guard<std::mutex> lock(mutex_);
    if (spare_.size() < kMaxSpare && job.output.capacity() <= entryLimit_) {
        job.output.Resize(0);
        spare_.push_back(std::move(job.output));
    }
}

}  // namespace tarvelo::zip
