// TCompressionPipeline: the deflate and CRC-32 work of one archive run, spread over worker
// threads. Whole entries are read and compressed ahead of the writer; one long entry is cut
// into fixed-size blocks compressed side by side. The writer takes results in its own order, and
// nothing the pipeline produces depends on the number of threads, so neither do the archive's
// bytes.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "zip/compress/worker_pool.h"
#include "zip/format/byte_buffer.h"
#include "zip/select/lfn_file_stream.h"

namespace tarvelo::zip {

// A source the worker opens itself (TLFNFileStream::OpenReadIn): `name` in `folder`, else by
// `path`.
struct TSourceToOpen {
    std::shared_ptr<const platform::FolderHandle> folder;
    std::string name;
    std::string path;
};

// One entry read to its end and compressed (or only checksummed, when stored) on a worker.
struct TEntryJob {
    std::unique_ptr<TLFNFileStream> source;  // back with the writer once the job is done
    TSourceToOpen toOpen;                    // empty path: `source` came open
    bool store = false;                      // set by the worker, too, when deflating saved nothing
    int level = 6;
    uint64_t sizeAtOpen = 0;
    size_t limit = 0;  // most bytes held in memory
    // Run on the worker once the data is final (it encrypts there rather than on the writer's
    // thread, where deriving a key for every small file would be most of the work).
    std::function<void(TByteBuffer& data)> seal;

    // Results, valid once done.
    TByteBuffer data;  // the entry's data: deflated, or the bytes themselves when stored
    uint32_t crc = 0;
    uint64_t bytesRead = 0;
    bool archiveBit = true;  // the source's archive attribute, read through its handle
    // Of a source the worker opened: whether that failed (the writer deals with it as with any
    // file that cannot be opened), and else what the open file was found to be.
    bool openFailed = false;
    int openError = 0;  // errno of the failed open
    platform::FileInfo opened;
    // The source grew past `limit` while it was read: nothing was produced and the writer must
    // stream the entry itself.
    bool tooLarge = false;
    std::exception_ptr error;
    bool done = false;

    TByteBuffer input;       // working space
    bool handedOut = false;  // given to the workers (the writer's side only)
    // The worker's side: bytes a batch read already put into `input` (-1: none), and whether
    // the source has been read to its end, so that the batch closes it.
    int64_t readAhead = -1;
    bool readDone = false;
};

class TCompressionPipeline {
  public:
    // Reads a block of the source (0 at its end); consumes each block read in order (CRC,
    // progress); writes each compressed piece in order.
    using ReadFn = std::function<size_t(uint8_t* data, size_t size)>;
    using ConsumeFn = std::function<void(const uint8_t* data, size_t size)>;
    using WriteFn = std::function<void(uint8_t* data, size_t size)>;

    explicit TCompressionPipeline(int threads);
    ~TCompressionPipeline();
    TCompressionPipeline(const TCompressionPipeline&) = delete;
    TCompressionPipeline& operator=(const TCompressionPipeline&) = delete;

    int threads() const { return pool_.size(); }

    // `source` comes open, or is opened on the worker when `toOpen` names it (then `sizeAtOpen`
    // is the size the file is expected to have, and the open file tells the real one).
    std::shared_ptr<TEntryJob> Submit(std::unique_ptr<TLFNFileStream> source, uint64_t sizeAtOpen,
                                      bool store, int level, size_t limit,
                                      TSourceToOpen toOpen = {},
                                      std::function<void(TByteBuffer& data)> seal = {});
    // Small jobs are handed to the workers in batches, so that a file of a few hundred bytes
    // does not cost a thread wake-up of its own; Wait hands out a batch it needs at once.
    // Waits for the job; raises what the worker raised (EZCompressionError, out of memory).
    void Wait(TEntryJob& job);
    // Hands out every job submitted and waits until all are done: then no worker holds a
    // source or folder open.
    void Drain();
    // Gives the job's buffers back for later jobs.
    void Recycle(TEntryJob& job);

    // Deflates all that `read` yields as one raw deflate stream, cut into `blockSize` blocks
    // (each primed with the 32 KiB before it) that the workers compress side by side.
    void DeflateBlocks(const ReadFn& read, const ConsumeFn& consume, const WriteFn& write,
                       size_t blockSize, int level);

  private:
    struct BlockJob;
    void HandOutBatch();
    static bool OpenAndReadAhead(const std::vector<std::shared_ptr<TEntryJob>>& jobs);
    static void CloseDone(const std::vector<std::shared_ptr<TEntryJob>>& jobs);
    void RunEntry(TEntryJob& job, bool closeTogether);
    bool OpenSource(TEntryJob& job);
    TByteBuffer TakeBuffer(size_t size);
    void GiveBack(TByteBuffer&& buffer);

    std::mutex mutex_;
    std::condition_variable finished_;
    std::vector<TByteBuffer> spare_;
    size_t spareBytes_ = 0;
    const bool batchOpens_;  // whether a batch's sources may be open all at once
    std::vector<std::shared_ptr<TEntryJob>> batch_;  // submitted, not yet handed out
    uint64_t batchBytes_ = 0;
    size_t running_ = 0;  // jobs handed out and not yet done
    // What the writer waits for: an entry job, a block job, or this pipeline itself (every job
    // done). A worker wakes the writer only when that is what it finished: with small files,
    // waking it for every batch cost more than the batches' own hand-over.
    const void* awaited_ = nullptr;
    TWorkerPool pool_;  // last: its threads end before anything they use goes
};

}  // namespace tarvelo::zip
