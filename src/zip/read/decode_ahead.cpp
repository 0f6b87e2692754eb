// Decoding ahead on the workers: positioned reads of the local header and the packed bytes, then
// libdeflate over the whole entry at once, or ISA-L piece by piece for a larger one.
#include "zip/read/decode_ahead.h"

#include <libdeflate.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "zip/compress/worker_pool.h"
#include "zip/decode/stream_inflater.h"
#include "zip/format/byte_io.h"
#include "zip/format/zip_types.h"
#include "zip/write/winzip_aes.h"

namespace tarvelo::zip {

namespace {

// Enough entries ahead to keep every worker busy on tiny files, and a bound on decoded bytes
// waiting to be written out. Refilling starts at half, so that jobs go out in groups.
// Groups are large because each hand-over wakes a thread, and with tiny entries the wake-ups
// (about 4,000 for 100,000 entries with groups of 64) cost a tenth of the whole test.
constexpr int kMaxPending = 1024;
constexpr uint64_t kMaxHeldBytes = uint64_t{16} << 20;
constexpr size_t kMaxSpare = 8;
// A group: at most this many entries within this stretch of the archive.
constexpr size_t kGroupEntries = 256;
constexpr uint64_t kGroupSpan = uint64_t{1} << 20;
// Room assumed for the name and extra field of a local header when reading a group's stretch;
// an entry whose header is longer is read on its own.
constexpr uint64_t kHeaderRoom = 1024;

constexpr uint16_t kFlagStrongEncryption = 0x0040;
// Entries decoded piece by piece on a worker (testing only): up to this size. A larger one is
// decoded by the caller, whose reading runs ahead on a worker, which suits one huge entry.
constexpr uint64_t kStreamedLimit = uint64_t{64} << 20;
constexpr size_t kStreamPiece = 256u << 10;
constexpr size_t kOutputSlack = 512;

// Per worker: the decompressors and the buffers, reused across entries.
struct WorkerState {
    // libdeflate keeps the tables of the fixed codes from one block to the next until a block
    // with codes of its own replaces them; entries that begin with a fixed-code block (most
    // small ones) get a decompressor of their own, which builds those tables only once.
    libdeflate_decompressor* inflater = libdeflate_alloc_decompressor();
    libdeflate_decompressor* fixedInflater = libdeflate_alloc_decompressor();
    TByteBuffer span;     // a group's stretch of the archive
    TByteBuffer packed;   // one entry's packed bytes when they are not in the span
    TByteBuffer scratch;  // output that nobody keeps
    std::unique_ptr<TStreamInflater> stream;  // for entries decoded piece by piece
    ~WorkerState() {
        libdeflate_free_decompressor(inflater);
        libdeflate_free_decompressor(fixedInflater);
    }
    libdeflate_decompressor* InflaterFor(const uint8_t* packed, size_t size) const {
        // The first block's type: bits 1 and 2 of the first byte, 1 for fixed codes.
        return size > 0 && ((packed[0] >> 1) & 3) == 1 ? fixedInflater : inflater;
    }
};

WorkerState& ThisWorker() {
    static thread_local WorkerState state;
    return state;
}

// Reads up to `size` bytes at `offset`; the count read (short at the end of the file).
size_t ReadUpTo(int fd, uint8_t* data, size_t size, uint64_t offset) {
    size_t done = 0;
    while (done < size) {
        ssize_t n = ::pread(fd, data + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    return done;
}

bool ReadAt(int fd, uint8_t* data, size_t size, uint64_t offset) {
    return ReadUpTo(fd, data, size, offset) == size;
}

uint16_t Le16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

}  // namespace

TDecodeAhead::TDecodeAhead(TWorkerPool* pool, int archiveFd, size_t entryLimit)
    : pool_(pool), fd_(archiveFd), entryLimit_(entryLimit) {}

TDecodeAhead::~TDecodeAhead() {
    abandon_ = true;
    std::unique_lock<std::mutex> lock(mutex_);
    stopping_ = true;
    changed_.wait(lock, [this] { return unfinished_ == 0; });
}

bool TDecodeAhead::Suits(const TZipHeaderInfo& entry, bool keepOutput) const {
    // AES-256 entries with a password, held whole: authentication needs every byte first.
    const bool aes = entry.IsAes() && entry.AesStrength == kAesStrength256 && !password_.empty();
    if (fd_ < 0 || entry.IsFolderEntry() || entry.SizesUnknown || (entry.IsEncrypted() && !aes) ||
        (entry.Flags & kFlagStrongEncryption) != 0 ||
        (entry.DataMethod() != kMethodStored && entry.DataMethod() != kMethodDeflated)) {
        return false;
    }
    const uint64_t limit = keepOutput || aes ? entryLimit_ : kStreamedLimit;
    return entry.CompressedSize() <= limit && entry.UncompressedSize() <= limit;
}

bool TDecodeAhead::Hungry() const {
    return pending_ <= kMaxPending / 2;
}

bool TDecodeAhead::HasRoom() const {
    return pending_ < kMaxPending && heldBytes_ < kMaxHeldBytes;
}

std::shared_ptr<TDecodeJob> TDecodeAhead::Start(const TZipHeaderInfo& entry, bool keepOutput) {
    // A long entry is a task of its own, reading as it goes.
    const bool streamed =
        entry.CompressedSize() > entryLimit_ || entry.UncompressedSize() > entryLimit_;
    const uint64_t offset = entry.RelativeOffset();
    const uint64_t end = offset + kLocalHeaderSize + kHeaderRoom + entry.CompressedSize();
    if (forming_ && (streamed || offset < forming_->start || end - forming_->start > kGroupSpan ||
                     forming_->jobs.size() >= kGroupEntries)) {
        Flush();
    }
    if (!forming_) {
        forming_ = std::make_shared<Group>();
        // Never more: the jobs handed out stay where they are.
        forming_->jobs.reserve(streamed ? 1 : kGroupEntries);
        forming_->start = offset;
        forming_->end = end;
    }
    Group& g = *forming_;
    g.end = std::max(g.end, end);
    TDecodeJob& job = g.jobs.emplace_back();
    job.entry = &entry;
    job.keepOutput = keepOutput;
    job.streamed = streamed;
    if (keepOutput) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!spare_.empty()) {
            job.output = std::move(spare_.back());
            spare_.pop_back();
        }
        heldBytes_ += entry.UncompressedSize();
    }
    ++pending_;
    // Held through its group: one allocation for a group's jobs instead of one each.
    std::shared_ptr<TDecodeJob> handle(forming_, &job);
    if (streamed)
        Flush();
    return handle;
}

void TDecodeAhead::Flush() {
    if (!forming_)
        return;
    std::shared_ptr<Group> group = std::move(forming_);  // leaves none forming
    for (auto& job : group->jobs)
        job.submitted = true;
    if (pool_ == nullptr) {
        RunGroup(*group);
        for (auto& job : group->jobs)
            job.done = true;
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++unfinished_;
    }
    pool_->Submit([this, group] {
        bool skip;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            skip = stopping_;
        }
        if (!skip)
            RunGroup(*group);
        // Notified under the lock: once the count reaches zero the destructor may end this
        // object, and the condition variable with it, as soon as it gets the lock.
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto& job : group->jobs)
            job.done = true;
        --unfinished_;
        changed_.notify_all();
    });
}

void TDecodeAhead::RunGroup(Group& group) {
    WorkerState& w = ThisWorker();
    if (group.jobs.size() == 1 && group.jobs[0].streamed) {
        RunStreamed(group.jobs[0]);
        return;
    }
    size_t got = 0;
    if (group.jobs.size() > 1) {
        w.span.Resize(static_cast<size_t>(group.end - group.start));
        got = ReadUpTo(fd_, w.span.data(), w.span.size(), group.start);
    }
    for (auto& job : group.jobs)
        Run(job, w.span.data(), group.start, got);
}

void TDecodeAhead::Run(TDecodeJob& job, const uint8_t* span, uint64_t spanStart, size_t spanSize) {
    const TZipHeaderInfo& entry = *job.entry;
    WorkerState& w = ThisWorker();
    const uint64_t spanEnd = spanStart + spanSize;
    // Points into the span when [at, at + size) lies in it; null otherwise.
    auto inSpan = [&](uint64_t at, uint64_t size) -> const uint8_t* {
        if (spanSize == 0 || at < spanStart || at + size > spanEnd)
            return nullptr;
        return span + (at - spanStart);
    };

    uint8_t localCopy[kLocalHeaderSize];
    const uint8_t* local = inSpan(entry.RelativeOffset(), kLocalHeaderSize);
    if (local == nullptr) {
        if (!ReadAt(fd_, localCopy, sizeof localCopy, entry.RelativeOffset()))
            localCopy[0] = 0;  // no signature
        local = localCopy;
    }
    if (!ReadLocalHeader(job, local))
        return;

    size_t packedSize = static_cast<size_t>(entry.CompressedSize());
    const size_t size = static_cast<size_t>(entry.UncompressedSize());
    const uint8_t* packed = inSpan(job.dataStart, packedSize);
    if (packed == nullptr) {
        w.packed.Resize(packedSize);
        if (!ReadAt(fd_, w.packed.data(), packedSize, job.dataStart))
            return;
        packed = w.packed.data();
    }
    if (entry.IsAes()) {
        packed = OpenAes(packed, packedSize);
        if (packed == nullptr)
            return;
        packedSize -= kAesOverhead;
    }
    const uint8_t* out = packed;
    if (entry.DataMethod() == kMethodStored) {
        // Stored bytes are their own output; sizes that disagree are the caller's to report.
        if (packedSize != size)
            return;
        if (job.keepOutput) {
            job.output.Resize(size);
            if (size > 0)
                std::memcpy(job.output.data(), packed, size);
        }
    } else {
        TByteBuffer& buffer = job.keepOutput ? job.output : w.scratch;
        // Room beyond the recorded size lets the decoder stay in its fast loop to the end.
        buffer.Resize(size + kOutputSlack);
        size_t produced = 0;
        libdeflate_result rc =
            libdeflate_deflate_decompress(w.InflaterFor(packed, packedSize), packed, packedSize,
                                          buffer.data(), size + kOutputSlack, &produced);
        if (rc != LIBDEFLATE_SUCCESS || produced != size)
            return;
        buffer.Resize(size);
        out = buffer.data();
    }
    job.crc = size == 0 ? 0 : libdeflate_crc32(0, out, size);
    job.state = TDecodeJob::State::Decoded;
}

const uint8_t* TDecodeAhead::OpenAes(const uint8_t* packed, size_t packedSize) {
    WorkerState& w = ThisWorker();
    if (packedSize < kAesOverhead)
        return nullptr;
    if (packed != w.packed.data()) {
        w.packed.Resize(packedSize);
        std::memcpy(w.packed.data(), packed, packedSize);
    }
    uint8_t* data = w.packed.data();
    TAesSalt salt;
    std::memcpy(salt.data(), data, salt.size());
    TWinZipAes cipher(password_, salt);
    if (std::memcmp(cipher.Verifier().data(), data + kAesSaltSize, kAesVerifierSize) != 0)
        return nullptr;
    uint8_t* cipherText = data + kAesSaltSize + kAesVerifierSize;
    const size_t cipherSize = packedSize - kAesOverhead;
    cipher.Decrypt(cipherText, cipherSize);
    const TAesMac mac = cipher.FinishMac();
    if (std::memcmp(mac.data(), cipherText + cipherSize, mac.size()) != 0)
        return nullptr;
    return cipherText;
}

bool TDecodeAhead::ReadLocalHeader(TDecodeJob& job, const uint8_t* local) {
    if (LoadU32(local) != kLocalSignature) {
        job.state = TDecodeJob::State::NoLocalHeader;
        return false;
    }
    job.dataStart =
        job.entry->RelativeOffset() + kLocalHeaderSize + Le16(local + 26) + Le16(local + 28);
    return true;
}

// Anything but exactly the recorded number of bytes, out of a stream that ends within the
// recorded packed size, leaves the entry undecided for the caller's decoder.
void TDecodeAhead::RunStreamed(TDecodeJob& job) {
    const TZipHeaderInfo& entry = *job.entry;
    WorkerState& w = ThisWorker();
    uint8_t local[kLocalHeaderSize];
    if (!ReadAt(fd_, local, sizeof local, entry.RelativeOffset()))
        local[0] = 0;
    if (!ReadLocalHeader(job, local))
        return;
    const bool stored = entry.CompressionMethod == kMethodStored;
    if (!stored) {
        if (!w.stream)
            w.stream = std::make_unique<TStreamInflater>();
        w.stream->Reset();
    }
    w.packed.Resize(kStreamPiece);
    w.scratch.Resize(kStreamPiece);
    uint64_t offset = job.dataStart;
    uint64_t left = entry.CompressedSize();
    uint64_t produced = 0;
    uint32_t crc = 0;
    // The next piece of the packed bytes into w.packed: its size, 0 when unreadable.
    auto readPiece = [&]() -> size_t {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(left, kStreamPiece));
        if (!ReadAt(fd_, w.packed.data(), n, offset))
            return 0;
        offset += n;
        left -= n;
        return n;
    };
    for (;;) {
        if (abandon_)
            return;
        if (stored) {
            if (left == 0)
                break;
            const size_t n = readPiece();
            if (n == 0)
                return;
            crc = static_cast<uint32_t>(libdeflate_crc32(crc, w.packed.data(), n));
            produced += n;
            continue;
        }
        TStreamInflater& inflater = *w.stream;
        if (inflater.InputLeft() == 0 && left > 0) {
            const size_t n = readPiece();
            if (n == 0)
                return;
            inflater.SetInput(w.packed.data(), n);
        }
        size_t got = 0;
        const TStreamInflater::Status status = inflater.Decode(w.scratch.data(), kStreamPiece, got);
        if (got > 0)
            crc = static_cast<uint32_t>(libdeflate_crc32(crc, w.scratch.data(), got));
        produced += got;
        if (produced > entry.UncompressedSize())
            return;
        if (status == TStreamInflater::Status::End)
            break;
        if (status == TStreamInflater::Status::Error)
            return;  // damaged
        if (inflater.InputLeft() == 0 && left == 0 && got < kStreamPiece)
            return;  // the packed bytes ran out inside the stream
    }
    if (produced != entry.UncompressedSize())
        return;
    job.crc = crc;
    job.state = TDecodeJob::State::Decoded;
}

void TDecodeAhead::Wait(TDecodeJob& job) {
    if (!job.submitted)
        Flush();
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
