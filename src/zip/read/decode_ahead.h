// TDecodeAhead: entries of an archive decoded on worker threads ahead of their turn, so testing
// and extraction use every core while their events still come one entry after another in archive
// order. Only the plain cases run ahead: stored or deflated, not encrypted (or AES-256 with the
// password given), and small enough to be held whole; a worker that meets anything unusual leaves
// the entry to the caller's own decoder. When only the checksum counts (testing), larger entries up
// to a bound also run ahead, each streamed through zlib on one worker, so that several of them use
// several cores. Neighbouring small entries travel together: one read and one task for the lot,
// since with tiny files the cost per entry, not per byte, decides the speed.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "zip/format/byte_buffer.h"
#include "zip/format/zip_header_info.h"

namespace tarvelo::zip {

class TWorkerPool;

struct TDecodeJob {
    enum class State {
        NoLocalHeader,  // no local header signature at the recorded offset
        Decoded,        // exactly the recorded number of bytes came out; `crc` is theirs
        Undecided,      // anything else (short, damaged or overlong data, read error)
    };

    const TZipHeaderInfo* entry = nullptr;
    bool keepOutput = false;  // extraction: the decoded bytes are needed
    bool streamed = false;    // too large to hold whole: decoded piece by piece

    // Results, valid once done.
    State state = State::Undecided;
    uint64_t dataStart = 0;  // where the entry's data begins (after the local header)
    uint32_t crc = 0;
    TByteBuffer output;  // the decoded bytes when keepOutput
    bool done = false;
    bool submitted = false;  // handed to a worker (or decoded)
};

class TDecodeAhead {
  public:
    // Decodes on `pool`, reading the archive through `archiveFd` (positioned reads only, so the
    // caller's stream on the same file is not disturbed). The bytes of one entry are held whole,
    // so an entry runs ahead only when both its sizes are at most `entryLimit`. Without a pool
    // each job is decoded on the caller's thread when it waits for it.
    TDecodeAhead(TWorkerPool* pool, int archiveFd, size_t entryLimit);
    // Waits for the jobs already running.
    ~TDecodeAhead();
    TDecodeAhead(const TDecodeAhead&) = delete;
    TDecodeAhead& operator=(const TDecodeAhead&) = delete;

    // AES entries are decoded ahead with this password (set before the first Start); one it
    // does not open, or whose data fails authentication, is left to the caller.
    void SetPassword(const std::string& password) { password_ = password; }
    // True when the entry may be decoded ahead (`keepOutput` when its bytes are needed).
    bool Suits(const TZipHeaderInfo& entry, bool keepOutput) const;
    // True when few enough jobs are under way that it is time to start more.
    bool Hungry() const;
    // True while more jobs may be started without holding too much.
    bool HasRoom() const;
    // Adds the entry to the jobs to decode (Suits must hold); Flush starts them.
    std::shared_ptr<TDecodeJob> Start(const TZipHeaderInfo& entry, bool keepOutput);
    // Hands the jobs added since the last Flush to the workers.
    void Flush();
    // Waits for the job, then forgets it (its output stays with the caller until Finish).
    void Wait(TDecodeJob& job);
    // Takes the job's output buffer back for later jobs.
    void Finish(TDecodeJob& job);

  private:
    // Jobs of neighbouring entries and the stretch of the archive that holds them.
    struct Group {
        std::vector<TDecodeJob> jobs;
        uint64_t start = 0;
        uint64_t end = 0;
    };
    void RunGroup(Group& group);
    // Decodes one entry; `span` holds the archive's bytes from `spanStart` (may be empty).
    void Run(TDecodeJob& job, const uint8_t* span, uint64_t spanStart, size_t spanSize);
    void RunStreamed(TDecodeJob& job);
    // Checks the password verifier of an AES entry's packed bytes, decrypts and authenticates
    // them on this worker: the decrypted data, or null when the password or the data fails.
    const uint8_t* OpenAes(const uint8_t* packed, size_t packedSize);
    // The local header's signature and where the data begins; false without a header.
    bool ReadLocalHeader(TDecodeJob& job, const uint8_t* local);

    TWorkerPool* pool_;
    int fd_;
    std::string password_;
    size_t entryLimit_;

    std::mutex mutex_;
    std::condition_variable changed_;
    int unfinished_ = 0;                // jobs whose worker has not yet finished them
    bool stopping_ = false;             // jobs not yet begun are dropped
    std::atomic<bool> abandon_{false};  // a streamed job under way gives up
    std::deque<TByteBuffer> spare_;
    // The caller's own count (its thread only).
    int pending_ = 0;                 // jobs started and not yet waited for
    uint64_t heldBytes_ = 0;          // output of jobs started and not yet finished
    std::shared_ptr<Group> forming_;  // added, not yet flushed (null: none)
};

}  // namespace tarvelo::zip
