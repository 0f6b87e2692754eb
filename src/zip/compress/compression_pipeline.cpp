// The worker side of parallel compression: whole entries and flush-joined blocks.
#include "zip/compress/compression_pipeline.h"

#include <libdeflate.h>

#include <algorithm>
#include <cerrno>
#include <deque>

#include "platform/file_batch.h"
#include "zip/compress/block_deflater.h"
#include "zip/format/zip_exceptions.h"

namespace tarvelo::zip {

namespace {

// Spare buffers kept for reuse (fresh memory is slow to touch on the machines we run on).
constexpr size_t kMaxSpareBuffers = 64;
constexpr size_t kMaxSpareBytes = 6u << 20;
// A batch of small entries for one worker: enough to make a wake-up worth it, small enough to
// keep both workers busy on the writer's queue of entries.
constexpr size_t kBatchEntries = 32;
constexpr uint64_t kBatchBytes = 512u << 10;
// The sources of a batch are opened together only where the process may open this many files
// more for every worker: then even all workers' batches at once leave plenty of room for
// everything else (the archive, the listing's folders, the sources of large entries).
constexpr size_t kDescriptorRoomPerBatch = 4 * kBatchEntries;
// Sources up to this size get their first read with the batch's others.
constexpr uint64_t kReadAheadBytes = 64u << 10;

TBlockDeflater& ThreadDeflater() {
    static thread_local TBlockDeflater deflater;
    return deflater;
}

uint32_t Crc(uint32_t crc, const uint8_t* data, size_t size) {
    return size == 0 ? crc : libdeflate_crc32(crc, data, size);
}

size_t ReadFull(const TCompressionPipeline::ReadFn& read, uint8_t* data, size_t size) {
    size_t done = 0;
    while (done < size) {
        size_t n = read(data + done, size - done);
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

}  // namespace

struct TCompressionPipeline::BlockJob {
    TByteBuffer input;  // the dictionary, then the block
    size_t dictSize = 0;
    size_t size = 0;
    bool last = false;
    int level = 6;
    TByteBuffer output;
    std::exception_ptr error;
    bool done = false;
};

TCompressionPipeline::TCompressionPipeline(int threads)
    : batchOpens_(platform::FileBatch::FreeDescriptors() >=
                  kDescriptorRoomPerBatch * static_cast<size_t>(std::max(threads, 1))),
      pool_(threads) {}

TCompressionPipeline::~TCompressionPipeline() = default;

TByteBuffer TCompressionPipeline::TakeBuffer(size_t size) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (spare_.empty())
        return TByteBuffer();
    // The smallest spare that holds `size`, else the largest: a large file given a small buffer
    // and a small file given a large one would each have the other's memory allocated afresh.
    size_t pick = 0;
    for (size_t i = 1; i < spare_.size(); ++i) {
        const size_t have = spare_[i].capacity();
        const size_t best = spare_[pick].capacity();
        if (best < size ? have > best : (have >= size && have < best))
            pick = i;
    }
    TByteBuffer b = std::move(spare_[pick]);
    spare_[pick] = std::move(spare_.back());
    spare_.pop_back();
    spareBytes_ -= b.capacity();
    b.Clear();
    return b;
}

void TCompressionPipeline::GiveBack(TByteBuffer&& buffer) {
    if (buffer.capacity() == 0)
        return;
    std::lock_guard<std::mutex> lock(mutex_);
    if (spare_.size() >= kMaxSpareBuffers || spareBytes_ + buffer.capacity() > kMaxSpareBytes) {
        buffer.Release();
        return;
    }
    spareBytes_ += buffer.capacity();
    spare_.push_back(std::move(buffer));
}

std::shared_ptr<TEntryJob> TCompressionPipeline::Submit(std::unique_ptr<TLFNFileStream> source,
                                                        uint64_t sizeAtOpen, bool store, int level,
                                                        size_t limit, TSourceToOpen toOpen,
                                                        std::function<void(TByteBuffer&)> seal) {
    auto job = std::make_shared<TEntryJob>();
    job->seal = std::move(seal);
    job->source = std::move(source);
    job->toOpen = std::move(toOpen);
    job->sizeAtOpen = sizeAtOpen;
    job->store = store;
    job->level = level;
    job->limit = limit;
    const size_t expected = static_cast<size_t>(std::min<uint64_t>(sizeAtOpen, limit));
    job->input = TakeBuffer(expected + 1);
    job->data = store ? TByteBuffer() : TakeBuffer(expected + expected / 8 + 64);
    batch_.push_back(job);
    batchBytes_ += sizeAtOpen;
    if (batch_.size() >= kBatchEntries || batchBytes_ >= kBatchBytes)
        HandOutBatch();
    return job;
}

void TCompressionPipeline::HandOutBatch() {
    if (batch_.empty())
        return;
    for (auto& job : batch_)
        job->handedOut = true;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        running_ += batch_.size();
    }
    pool_.Submit([this, jobs = std::move(batch_)] {
        const bool closeTogether = batchOpens_ && OpenAndReadAhead(jobs);
        for (const auto& job : jobs) {
            try {
                RunEntry(*job, closeTogether);
            } catch (...) {
                job->error = std::current_exception();
            }
        }
        CloseDone(jobs);
        // At most one wake-up per batch: a writer that waits for an entry of it then finds the
        // rest done too, instead of waking up for every small file.
        bool awaited = false;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            for (const auto& job : jobs) {
                job->done = true;
                awaited = awaited || awaited_ == job.get();
            }
            running_ -= jobs.size();
            awaited = awaited || (awaited_ == this && running_ == 0);
        }
        if (awaited)
            finished_.notify_all();
    });
    batch_.clear();
    batchBytes_ = 0;
}

// The sources of a batch that the worker opens itself are opened together, and the small ones
// get their first read together: for files of a few hundred bytes the calls into the system
// cost more than the reading. Whatever fails here is left to RunEntry, which opens or reads
// that source again on its own and so reports it as it would any other. False when the process
// ran out of file descriptors: then nothing stays open, and RunEntry closes each source as soon
// as it is read, so a batch never holds more than one.
bool TCompressionPipeline::OpenAndReadAhead(const std::vector<std::shared_ptr<TEntryJob>>& jobs) {
    std::vector<platform::FileBatch::OpenItem> opens;
    std::vector<TEntryJob*> opening;
    for (const auto& job : jobs) {
        if (job->toOpen.path.empty() || !job->toOpen.folder || job->source->IsOpen())
            continue;
        platform::FileBatch::OpenItem item;
        item.folder = job->toOpen.folder.get();
        item.name = job->toOpen.name.c_str();
        item.file = &job->source->BatchFile();
        item.readArchiveBit = true;  // RunEntry asks for it first thing
        opens.push_back(item);
        opening.push_back(job.get());
    }
    if (opens.empty())
        return true;
    platform::FileBatch::OpenForReading(opens);
    if (std::any_of(opens.begin(), opens.end(), [](const auto& item) {
            return item.error == EMFILE || item.error == ENFILE;
        })) {
        std::vector<platform::FileHandle*> opened;
        for (const auto& item : opens) {
            if (item.opened)
                opened.push_back(item.file);
        }
        platform::FileBatch::Close(opened);
        return false;
    }
    std::vector<platform::FileBatch::ReadItem> reads;
    std::vector<TEntryJob*> reading;
    for (size_t i = 0; i < opens.size(); ++i) {
        if (!opens[i].opened)
            continue;
        TEntryJob& job = *opening[i];
        job.source->OpenedByBatch(job.toOpen.path);
        job.toOpen.folder.reset();
        job.opened = platform::GetOpenFileInfo(job.source->File(), job.toOpen.path);
        job.sizeAtOpen = job.opened.size;
        if (job.sizeAtOpen > std::min<uint64_t>(job.limit, kReadAheadBytes))
            continue;
        // The first read RunEntry would make: one byte more than the file should hold.
        job.input.Resize(static_cast<size_t>(job.sizeAtOpen) + 1);
        platform::FileBatch::ReadItem item;
        item.file = &job.source->BatchFile();
        item.data = job.input.data();
        item.size = job.input.size();
        reads.push_back(item);
        reading.push_back(&job);
    }
    platform::FileBatch::Read(reads);
    for (size_t i = 0; i < reads.size(); ++i) {
        if (reads[i].result < 0)
            continue;
        reading[i]->readAhead = reads[i].result;
        reading[i]->source->ReadByBatch(static_cast<size_t>(reads[i].result));
    }
    return true;
}

void TCompressionPipeline::CloseDone(const std::vector<std::shared_ptr<TEntryJob>>& jobs) {
    std::vector<platform::FileHandle*> files;
    for (const auto& job : jobs) {
        if (job->readDone && job->source->IsOpen())
            files.push_back(&job->source->BatchFile());
    }
    platform::FileBatch::Close(files);
    for (const auto& job : jobs) {
        if (job->readDone)
            job->source->Abandon();
    }
}

bool TCompressionPipeline::OpenSource(TEntryJob& job) {
    const TSourceToOpen& what = job.toOpen;
    TLFNFileStream& source = *job.source;
    const bool opened = source.OpenReadIn(what.folder.get(), what.name, what.path);
    const int openError = errno;
    job.toOpen.folder.reset();
    if (!opened) {
        job.openFailed = true;
        job.openError = openError;
        return false;
    }
    job.opened = platform::GetOpenFileInfo(source.File(), what.path);
    job.sizeAtOpen = job.opened.size;
    return true;
}

void TCompressionPipeline::RunEntry(TEntryJob& job, bool closeTogether) {
    if (!job.toOpen.path.empty() && !job.source->IsOpen() && !OpenSource(job))
        return;
    job.archiveBit = platform::OpenFileArchiveBit(job.source->File());
    if (job.sizeAtOpen > job.limit) {
        job.tooLarge = true;  // grew since it was listed: the writer streams it
        return;
    }
    // One byte more than expected shows whether the file grew since it was opened. No more
    // room than that: with many small files queued, every byte of it is memory held.
    const size_t expected = static_cast<size_t>(std::min<uint64_t>(job.sizeAtOpen, job.limit));
    TByteBuffer& in = job.input;
    in.Resize(expected + 1);
    size_t have = 0;
    int64_t readAhead = job.readAhead;
    for (;;) {
        const size_t asked = in.size() - have;
        const size_t n = readAhead >= 0 ? static_cast<size_t>(readAhead)
                                        : job.source->ReadOnce(in.data() + have, asked);
        readAhead = -1;
        have += n;
        if (have > job.limit) {
            job.tooLarge = true;
            return;
        }
        // The end: nothing more came, or a read that asked for more reached the size the file
        // had when it was opened (what is added after that read is not waited for).
        if (n == 0 || (n < asked && have == job.sizeAtOpen))
            break;
        if (have == in.size())
            in.Resize(std::min(job.limit + 1, have * 2));
    }
    in.Resize(have);
    job.bytesRead = have;
    job.crc = Crc(0, in.data(), have);
    if (closeTogether)
        job.readDone = true;  // closed with the rest of the batch
    else
        job.source->Abandon();
    if (job.store) {
        std::swap(job.data, job.input);
    } else {
        ThreadDeflater().CompressWhole(in.data(), have, job.level, job.data);
        // Deflating saved nothing: the entry holds the bytes as they are.
        if (have > 0 && job.data.size() >= have) {
            std::swap(job.data, job.input);
            job.store = true;
        }
    }
    if (job.seal)
        job.seal(job.data);
}

void TCompressionPipeline::Wait(TEntryJob& job) {
    if (!job.handedOut)
        HandOutBatch();
    {
        std::unique_lock<std::mutex> lock(mutex_);
        awaited_ = &job;
        finished_.wait(lock, [&] { return job.done; });
        awaited_ = nullptr;
    }
    if (job.error)
        std::rethrow_exception(job.error);
}

void TCompressionPipeline::Drain() {
    HandOutBatch();
    std::unique_lock<std::mutex> lock(mutex_);
    awaited_ = this;
    finished_.wait(lock, [&] { return running_ == 0; });
    awaited_ = nullptr;
}

void TCompressionPipeline::Recycle(TEntryJob& job) {
    GiveBack(std::move(job.input));
    GiveBack(std::move(job.data));
}

void TCompressionPipeline::DeflateBlocks(const ReadFn& read, const ConsumeFn& consume,
                                         const WriteFn& write, size_t blockSize, int level) {
    // Enough blocks in flight to keep every worker busy while the oldest is written out.
    const size_t window = static_cast<size_t>(threads()) * 2 + 1;
    std::deque<std::shared_ptr<BlockJob>> inFlight;

    auto newBlock = [&](const BlockJob* previous) {
        auto b = std::make_shared<BlockJob>();
        b->input = TakeBuffer(kDeflateWindow + blockSize);
        b->output = TakeBuffer(blockSize + blockSize / 8 + 64);
        b->level = level;
        size_t dict = 0;
        if (previous != nullptr) {
            dict = std::min(kDeflateWindow, previous->dictSize + previous->size);
            b->input.Resize(dict + blockSize);
            std::memcpy(b->input.data(),
                        previous->input.data() + previous->dictSize + previous->size - dict, dict);
        } else {
            b->input.Resize(blockSize);
        }
        b->dictSize = dict;
        b->size = ReadFull(read, b->input.data() + dict, blockSize);
        return b;
    };
    auto writeOldest = [&] {
        std::shared_ptr<BlockJob> b = std::move(inFlight.front());
        inFlight.pop_front();
        {
            std::unique_lock<std::mutex> lock(mutex_);
            awaited_ = b.get();
            finished_.wait(lock, [&] { return b->done; });
            awaited_ = nullptr;
        }
        if (b->error)
            std::rethrow_exception(b->error);
        write(b->output.data(), b->output.size());
        GiveBack(std::move(b->input));
        GiveBack(std::move(b->output));
    };

    std::shared_ptr<BlockJob> current = newBlock(nullptr);
    for (;;) {
        consume(current->input.data() + current->dictSize, current->size);
        // Reading one block ahead tells whether this one ends the stream; an input that fills
        // its last block exactly ends with that block, not with an empty one.
        std::shared_ptr<BlockJob> next;
        if (current->size == blockSize)
            next = newBlock(current.get());
        current->last = next == nullptr || next->size == 0;
        pool_.Submit([this, b = current] {
            try {
                ThreadDeflater().CompressBlock(b->input.data(), b->dictSize,
                                               b->input.data() + b->dictSize, b->size, b->last,
                                               b->level, b->output);
            } catch (...) {
                b->error = std::current_exception();
            }
            bool awaited;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                b->done = true;
                awaited = awaited_ == b.get();
            }
            if (awaited)
                finished_.notify_all();
        });
        inFlight.push_back(current);
        const bool last = current->last;
        while (!inFlight.empty() && (last || inFlight.size() >= window))
            writeOldest();
        if (last)
            break;
        current = std::move(next);
    }
}

}  // namespace tarvelo::zip
