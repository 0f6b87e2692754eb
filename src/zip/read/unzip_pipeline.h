// TUnzipPipeline: the per-entry loop shared by testing and extraction (selection, local header
// walk, password check, decoding, CRC verdict and the events around them).
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "zip/decode/decode_stream.h"
#include "zip/decode/entry_decoder.h"
#include "zip/format/sorted_zip.h"
#include "zip/format/zip_types.h"
#include "zip/read/decode_ahead.h"

namespace tarvelo::zip {

class TZipReader;
class TZipStream;
class TWorkerPool;

// Where decoded entries go: nowhere (test) or into files (extraction).
class TUnzipTarget {
  public:
    virtual ~TUnzipTarget() = default;
    // Folder entry (only met with RecreateDirs): true when it counts as processed.
    virtual bool Folder(const TZipHeaderInfo& entry, int index) = 0;
    // The output path announced by OnStartUnZip (empty when testing). False skips the entry
    // (the target fired OnSkippingFile).
    virtual bool OutputPath(const TZipHeaderInfo& entry, int index, std::string& path) = 0;
    // Prepares the output for `path`; false skips the entry (the target fired the event).
    virtual bool Open(const TZipHeaderInfo& entry, int index, const std::string& path) = 0;
    virtual void Write(const uint8_t* data, size_t size) = 0;
    // The entry decoded with the right CRC: finish the output. False when that failed (the
    // target fired OnSkippingFile).
    virtual bool Commit(const TZipHeaderInfo& entry, int index) = 0;
    // The entry is decoded again (another password): start the output over.
    virtual void Rewind() = 0;
    // The entry failed: drop what was written.
    virtual void Discard() = 0;
    // An entry with a method this engine cannot decode: true when the entry should still run
    // through the CRC check (testing), false to skip it.
    virtual bool UnknownMethod(const TZipHeaderInfo& entry) = 0;
    // False when the decoded bytes are not looked at (testing): only their CRC is kept.
    virtual bool NeedsData() const { return true; }
};

// What the pipeline needs from the component beyond its public members.
struct TUnzipContext {
    TZipReader& reader;
    TZipStream& archive;
    // Archive order; the directory's own list, which changes to the directory meanwhile leave as
    // it is.
    std::shared_ptr<const std::vector<TZipHeaderPtr>> entries;
    // Index of each entry as the component presents it; empty when that is its position.
    std::vector<int> indexes;
    std::function<void()> processMessages;  // pump and cancel check
    std::function<int(uint64_t, uint64_t)> percent;
    // Sends a message through OnHandleMessage (id, text, caption, flags, default answer).
    std::function<int(int, const std::string&, const std::string&, int, int)> handleMessage;
    // Threads that decode (at least one) and the archive's file descriptor for their positioned
    // reads; without a descriptor everything is decoded on the calling thread.
    int threads = 1;
    int archiveFd = -1;
};

// The context for an operation over `archiveOrder`, presenting entries by their index in
// `presented` (the component's sorted view).
TUnzipContext MakeUnzipContext(TZipReader& reader, TZipStream& archive,
                               std::shared_ptr<const std::vector<TZipHeaderPtr>> archiveOrder,
                               const std::vector<TZipHeaderPtr>& presented,
                               std::function<void()> processMessages,
                               std::function<int(uint64_t, uint64_t)> percent);

// Reasons given through OnEntryError.
inline constexpr const char* kReasonSizesUnknown =
    "size and CRC unknown: its data descriptor was not found";
inline constexpr const char* kReasonInvalidData = "invalid compressed data";
inline constexpr const char* kReasonAuthenticationFailed =
    "AES authentication failed: the encrypted data was changed or damaged";

// Fires OnSkippingFile; true when the handler asks for another try.
bool FireSkipping(TZipReader& reader, TSkipReason reason, const std::string& name, int index);

// A test's first entries, decoded on the workers while the directory is still being read, so
// that loading a large directory does not leave them idle. Records are offered in archive order
// as they are read; the pipeline then takes the results for the entries they match.
class TEarlyTest {
  public:
    // `password` opens the AES entries that are decoded ahead.
    TEarlyTest(int threads, int archiveFd, const std::string& password);
    ~TEarlyTest();
    TEarlyTest(const TEarlyTest&) = delete;
    TEarlyTest& operator=(const TEarlyTest&) = delete;

    // The next record read (a test decodes only plain entries ahead; others get no job).
    void Offer(const TZipHeaderPtr& record);
    // Hands the last jobs offered to the workers.
    void Flush();

  private:
    friend class TUnzipPipeline;
    // Declared first so that it goes last: the jobs point into these records.
    std::vector<TZipHeaderPtr> records_;
    std::unique_ptr<TWorkerPool> pool_;  // before ahead_, which must end first
    std::unique_ptr<TDecodeAhead> ahead_;
    std::deque<std::shared_ptr<TDecodeJob>> jobs_;  // one per record; null: not decoded ahead
};

class TUnzipPipeline {
  public:
    // With `early`, its workers and the entries it decoded are taken over (testing only).
    TUnzipPipeline(TUnzipContext context, TUnzipTarget& target,
                   std::unique_ptr<TEarlyTest> early = nullptr);
    ~TUnzipPipeline();
    // Runs the selected entries through the target; returns how many were processed.
    int Run();

  private:
    bool Selected(const TZipHeaderInfo& entry, const std::vector<std::string>& masks) const;
    // The index the component presents the entry at position `i` of the archive order by.
    int IndexOf(size_t i) const {
        return ctx_.indexes.empty() ? static_cast<int>(i) : ctx_.indexes[i];
    }
    // One entry, decoded ahead by `job` when given; true when it counts as processed.
    bool ProcessEntry(const TZipHeaderInfo& entry, int index, TDecodeJob* job);
    // Checks the encryption header against the password (asking OnBadPassword on a mismatch).
    // False: no password given passes the check.
    bool CheckPassword(const TZipHeaderInfo& entry, int index, uint64_t dataStart,
                       class TZipCrypto& crypto);
    // After a CRC failure of an encrypted entry: true when a new password asks for another try.
    bool AskNewPassword(int index);

    enum class Verdict { Passed, Retry, BadPassword, BadCRC, Failed };
    struct Outcome {
        Verdict verdict = Verdict::Failed;
        uint32_t crc = 0;    // computed CRC (BadCRC)
        std::string reason;  // Failed
    };
    // Decodes the entry once into the target. Damaged, truncated or overlong data fails this
    // entry only (Failed, or BadPassword / Retry for an encrypted one); cancelling and write
    // failures still end the operation.
    Outcome DecodeEntry(const TZipHeaderInfo& entry, int index, uint64_t dataStart, bool decodable);
    // The same for a WinZip AES entry: the password verifier, then the data, then its
    // authentication code, checked whether the data decoded or not.
    Outcome DecodeAesEntry(const TZipHeaderInfo& entry, int index, uint64_t dataStart);
    // Hands an entry decoded ahead to the target with the same events as DecodeEntry.
    Outcome Deliver(const TZipHeaderInfo& entry, const TDecodeJob& job);
    // The progress events after `fileDone` of the entry's `size` bytes, then the cancel check.
    void Progress(uint64_t fileDone, uint64_t size);
    // Fires OnEntryError.
    void EntryFailed(int index, const std::string& reason);

    TUnzipContext ctx_;
    TUnzipTarget& target_;
    TEntryDecoder decoder_;
    std::unique_ptr<TEarlyTest> early_;  // before pool_: its records outlive the jobs
    std::unique_ptr<TWorkerPool> pool_;  // before ahead_, which must end first
    std::unique_ptr<TDecodeAhead> ahead_;
    uint64_t totalBytes_ = 0;
    uint64_t doneBytes_ = 0;
};

}  // namespace tarvelo::zip
