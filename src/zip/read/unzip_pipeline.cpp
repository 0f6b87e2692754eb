// The unzip pipeline: entry selection and the per-entry steps common to test and extraction.
#include "zip/read/unzip_pipeline.h"

#include <algorithm>
#include <deque>
#include <unordered_map>

#include "zip/compress/worker_pool.h"
#include "zip/format/byte_io.h"
#include "zip/format/zip_exceptions.h"
#include "zip/format/zip_stream.h"
#include "zip/read/prefetch_stream.h"
#include "zip/read/zip_reader.h"
#include "zip/select/lfn_file_stream.h"
#include "zip/select/zip_mask.h"
#include "zip/write/zip_crypto.h"

namespace tarvelo::zip {

namespace {

constexpr uint16_t kFlagStrongEncryption = 0x0040;
// Entries up to this size (packed and decoded) are decoded whole on the workers, the bound the
// writer holds whole entries to; longer ones stream through zlib with their reading done ahead.
constexpr size_t kWholeEntryLimit = size_t{4} << 20;
// The size of the blocks the target and the progress events see.
constexpr size_t kDeliverBlock = 32768;

uint16_t Le16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

void SeekTo(TZipStream& stream, uint64_t position) {
    // Sequential entries follow each other; seeking anyway would drop the read buffer.
    if (stream.Position() != position)
        stream.Seek(position);
}

}  // namespace

TUnzipContext MakeUnzipContext(TZipReader& reader, TZipStream& archive,
                               std::shared_ptr<const std::vector<TZipHeaderPtr>> archiveOrder,
                               const std::vector<TZipHeaderPtr>& presented,
                               std::function<void()> processMessages,
                               std::function<int(uint64_t, uint64_t)> percent) {
    TUnzipContext context{reader,
                          archive,
                          std::move(archiveOrder),
                          {},
                          std::move(processMessages),
                          std::move(percent),
                          {}};
    const std::vector<TZipHeaderPtr>& entries = *context.entries;
    if (&presented == &entries || presented == entries)
        return context;  // the usual case (SortMode ByNone): indexes are positions
    std::unordered_map<const TZipHeaderInfo*, int> index;
    for (size_t i = 0; i < presented.size(); ++i)
        index[presented[i].get()] = static_cast<int>(i);
    for (const TZipHeaderPtr& entry : entries) {
        auto found = index.find(entry.get());
        context.indexes.push_back(found != index.end() ? found->second : -1);
    }
    return context;
}

// A test offers at most this many entries ahead while its directory loads (a job each).
constexpr size_t kEarlyEntries = 32768;

TEarlyTest::TEarlyTest(int threads, int archiveFd, const std::string& password)
    : pool_(std::make_unique<TWorkerPool>(threads)),
      ahead_(std::make_unique<TDecodeAhead>(pool_.get(), archiveFd, kWholeEntryLimit)) {
    ahead_->SetPassword(password);
}

TEarlyTest::~TEarlyTest() {
    ahead_.reset();  // its jobs run on pool_ and read records_
}

void TEarlyTest::Offer(const TZipHeaderPtr& record) {
    if (!ahead_ || records_.size() >= kEarlyEntries)
        return;
    records_.push_back(record);
    jobs_.push_back(ahead_->Suits(*record, false) ? ahead_->Start(*record, false) : nullptr);
}

void TEarlyTest::Flush() {
    if (ahead_)
        ahead_->Flush();
}

TUnzipPipeline::TUnzipPipeline(TUnzipContext context, TUnzipTarget& target,
                               std::unique_ptr<TEarlyTest> early)
    : ctx_(std::move(context)), target_(target) {
    if (early && early->ahead_ && ctx_.archiveFd >= 0 && !target_.NeedsData()) {
        pool_ = std::move(early->pool_);
        ahead_ = std::move(early->ahead_);
        early_ = std::move(early);
        return;
    }
    // One thread decodes everything itself; more work beside it, this thread reporting.
    if (ctx_.archiveFd >= 0) {
        if (ctx_.threads > 1)
            pool_ = std::make_unique<TWorkerPool>(ctx_.threads);
        ahead_ = std::make_unique<TDecodeAhead>(pool_.get(), ctx_.archiveFd, kWholeEntryLimit);
        ahead_->SetPassword(ctx_.reader.Password);
    }
}

TUnzipPipeline::~TUnzipPipeline() {
    ahead_.reset();  // its jobs still run on the pool
}

bool TUnzipPipeline::Selected(const TZipHeaderInfo& entry,
                              const std::vector<std::string>& masks) const {
    if (entry.IsFolderEntry() && !ctx_.reader.RecreateDirs)
        return false;
    if (ctx_.reader.DoAll)
        return true;
    std::string name = entry.FullName();
    for (const std::string& mask : masks) {
        if (MatchMask(mask, name))  // letter case ignored
            return true;
    }
    return false;
}

int TUnzipPipeline::Run() {
    TZipReader& r = ctx_.reader;
    std::vector<std::string> masks;
    masks.swap(r.FilesList);  // the operation uses the list up

    std::vector<size_t> selected;
    for (size_t i = 0; i < ctx_.entries->size(); ++i) {
        TZipHeaderInfo& entry = *(*ctx_.entries)[i];
        entry.Selected = Selected(entry, masks);
        entry.Processed = false;
        if (!entry.Selected)
            continue;
        selected.push_back(i);
        totalBytes_ += entry.UncompressedSize();
    }
    bool stopNow = false;
    if (r.OnStartUnZipInfo) {
        r.OnStartUnZipInfo(r, static_cast<int>(selected.size()), totalBytes_, stopNow);
    }
    if (stopNow)
        return 0;

    // Entries are decoded ahead as far as the window allows; each is reported in its turn.
    // `jobs` holds the selected entries from `k` to `started` (null: decoded in its turn).
    std::deque<std::shared_ptr<TDecodeJob>> jobs;
    size_t started = 0;
    if (early_) {
        // Decoded while the directory loaded: theirs when they are the first selected entries.
        const std::vector<TZipHeaderPtr>& records = early_->records_;
        bool match = records.size() <= selected.size();
        for (size_t k = 0; match && k < records.size(); ++k)
            match = (*ctx_.entries)[selected[k]] == records[k];
        if (match) {
            jobs = std::move(early_->jobs_);
            started = records.size();
        } else {
            for (auto& job : early_->jobs_) {
                if (job)
                    ahead_->Wait(*job);
            }
        }
        early_->jobs_.clear();
    }
    const bool keepOutput = target_.NeedsData();
    int processed = 0;
    for (size_t k = 0; k < selected.size(); ++k) {
        if (ahead_ && ahead_->Hungry()) {
            for (; started < selected.size() && ahead_->HasRoom(); ++started) {
                const TZipHeaderInfo& next = *(*ctx_.entries)[selected[started]];
                jobs.push_back(ahead_->Suits(next, keepOutput) ? ahead_->Start(next, keepOutput)
                                                               : nullptr);
            }
            ahead_->Flush();
        }
        std::shared_ptr<TDecodeJob> job;
        if (started > k) {
            job = std::move(jobs.front());
            jobs.pop_front();
        } else {
            started = k + 1;
        }
        ctx_.processMessages();
        const size_t i = selected[k];
        TZipHeaderInfo& entry = *(*ctx_.entries)[i];
        if (job)
            ahead_->Wait(*job);
        if (ProcessEntry(entry, IndexOf(i), job.get())) {
            entry.Processed = true;
            ++processed;
        }
        if (job)
            ahead_->Finish(*job);
        doneBytes_ += entry.UncompressedSize();
    }
    if (r.OnUnZipComplete)
        r.OnUnZipComplete(r, processed);
    return processed;
}

bool FireSkipping(TZipReader& reader, TSkipReason reason, const std::string& name, int index) {
    bool retry = false;
    if (reader.OnSkippingFile)
        reader.OnSkippingFile(reader, reason, name, index, retry);
    return retry;
}

bool TUnzipPipeline::CheckPassword(const TZipHeaderInfo& entry, int index, uint64_t dataStart,
                                   TZipCrypto& crypto) {
    TZipReader& r = ctx_.reader;
    // With a data descriptor the CRC was unknown when the header was made: the time stands in.
    uint8_t expected = (entry.Flags & kFlagDataDescriptor)
                           ? static_cast<uint8_t>(entry.ModDateTime >> 8)
                           : static_cast<uint8_t>(entry.CRC32 >> 24);
    for (;;) {
        uint8_t header[kEncryptionHeaderSize];
        SeekTo(ctx_.archive, dataStart);
        if (entry.CompressedSize() < kEncryptionHeaderSize)
            break;
        if (!ctx_.archive.ReadFully(header, sizeof header))
            throw EFatalUnzipError();
        crypto.Init(r.Password);
        if (crypto.DecryptHeader(header) == expected)
            return true;
        if (!AskNewPassword(index))
            break;
    }
    return false;
}

bool TUnzipPipeline::AskNewPassword(int index) {
    TZipReader& r = ctx_.reader;
    if (!r.OnBadPassword)
        return false;
    std::string password = r.Password;
    r.OnBadPassword(r, index, password);
    if (password == r.Password)
        return false;
    r.Password = password;
    return true;
}

void TUnzipPipeline::EntryFailed(int index, const std::string& reason) {
    TZipReader& r = ctx_.reader;
    if (r.OnEntryError)
        r.OnEntryError(r, index, reason);
}

bool TUnzipPipeline::ProcessEntry(const TZipHeaderInfo& entry, int index, TDecodeJob* job) {
    TZipReader& r = ctx_.reader;
    if (entry.IsFolderEntry())
        return target_.Folder(entry, index);
    if (entry.SizesUnknown) {
        EntryFailed(index, kReasonSizesUnknown);
        return false;
    }

    // The local header is read for the lengths of its name and extra field; without its
    // signature the recorded offset leads nowhere.
    uint64_t dataStart = 0;
    bool localHeader = false;
    if (job != nullptr) {
        localHeader = job->state != TDecodeJob::State::NoLocalHeader;
        dataStart = job->dataStart;
    } else {
        uint8_t local[kLocalHeaderSize] = {};
        SeekTo(ctx_.archive, entry.RelativeOffset());
        localHeader =
            ctx_.archive.ReadFully(local, sizeof local) && LoadU32(local) == kLocalSignature;
        dataStart = entry.RelativeOffset() + kLocalHeaderSize + Le16(local + 26) + Le16(local + 28);
    }
    if (!localHeader) {
        EntryFailed(index, "no local header at offset " + std::to_string(entry.RelativeOffset()));
        return false;
    }

    std::string path;
    if (!target_.OutputPath(entry, index, path))
        return false;
    bool skip = false;
    if (r.OnStartUnZip)
        r.OnStartUnZip(r, index, path, skip);
    if (skip)
        return false;
    // Strong encryption (flag bit 6) is as foreign as an unknown method.
    const bool aesKnown = !entry.IsAes() || entry.AesStrength == kAesStrength256;
    const bool decodable = TEntryDecoder::MethodSupported(entry.DataMethod()) && aesKnown &&
                           (entry.Flags & kFlagStrongEncryption) == 0;
    if (!decodable && !target_.UnknownMethod(entry))
        return false;
    if (!target_.Open(entry, index, path))
        return false;

    for (;;) {
        Outcome outcome;
        try {
            if (job != nullptr && job->state == TDecodeJob::State::Decoded) {
                outcome = Deliver(entry, *job);
            } else if (decodable && entry.IsAes()) {
                outcome = DecodeAesEntry(entry, index, dataStart);
            } else {
                outcome = DecodeEntry(entry, index, dataStart, decodable);
            }
        } catch (const ECantWriteUCF& e) {
            // A full disk or a size limit fails this entry only: a smaller one after it may
            // still fit, and each failure is named.
            target_.Discard();
            EntryFailed(index, e.what());
            return false;
        } catch (...) {
            target_.Discard();  // cancelled
            throw;
        }
        switch (outcome.verdict) {
            case Verdict::Passed:
                if (!target_.Commit(entry, index))
                    return false;
                if (r.OnEndUnZip)
                    r.OnEndUnZip(r, index, path);
                return true;
            case Verdict::Retry:
                target_.Rewind();
                continue;
            case Verdict::BadPassword:
                target_.Discard();
                FireSkipping(r, TSkipReason::srBadPassword, entry.FullName(), index);
                return false;
            case Verdict::BadCRC:
                target_.Discard();
                if (r.OnBadCRC)
                    r.OnBadCRC(r, outcome.crc, entry.CRC32, index);
                return false;
            case Verdict::Failed:
                target_.Discard();
                EntryFailed(index, outcome.reason);
                return false;
        }
    }
}

TUnzipPipeline::Outcome TUnzipPipeline::DecodeEntry(const TZipHeaderInfo& entry, int index,
                                                    uint64_t dataStart, bool decodable) {
    TZipReader& r = ctx_.reader;
    const uint64_t size = entry.UncompressedSize();
    const bool encrypted = entry.IsEncrypted() && decodable;
    Outcome outcome;
    try {
        TZipCrypto crypto;
        BlockDecrypter decrypt;
        uint64_t packed = entry.CompressedSize();
        if (encrypted) {
            if (!CheckPassword(entry, index, dataStart, crypto)) {
                outcome.verdict = Verdict::BadPassword;
                return outcome;
            }
            // The header is always checked with the built-in cipher; the data blocks go to an
            // OnDecrypt handler instead when one is assigned, as OnEncrypt takes them on writing.
            if (r.OnDecrypt) {
                decrypt = [&r](uint8_t* data, size_t count) {
                    r.OnDecrypt(r, data, count, r.Password);
                };
            } else {
                decrypt = [&crypto](uint8_t* data, size_t count) { crypto.Decrypt(data, count); };
            }
            packed -= kEncryptionHeaderSize;
        } else {
            SeekTo(ctx_.archive, dataStart);
        }
        uint64_t fileDone = 0;
        auto sink = [&](const uint8_t* data, size_t count) {
            target_.Write(data, count);
            fileDone += count;
            Progress(fileDone, size);
        };
        TEntryDecoder::Result result;
        result.supported = false;  // nothing is decoded; the CRC check fails the entry
        if (decodable) {
            // A long plain entry is read on a worker while this thread inflates it.
            std::unique_ptr<TPrefetchStream> ahead;
            if (pool_ && !encrypted && (packed > kWholeEntryLimit || size > kWholeEntryLimit)) {
                ahead =
                    std::make_unique<TPrefetchStream>(*pool_, ctx_.archiveFd, dataStart, packed);
            }
            result = decoder_.Decode(ahead ? *ahead : ctx_.archive, packed, entry.CompressionMethod,
                                     entry.Flags, size, decrypt, sink);
        }
        if (result.supported && result.crc == entry.CRC32 && result.produced == size) {
            outcome.verdict = Verdict::Passed;
            return outcome;
        }
        outcome.crc = result.crc;
        outcome.verdict = Verdict::BadCRC;
        if (result.supported && result.produced != size) {
            // The CRC of fewer bytes than declared may still match: the size is what is wrong.
            outcome.verdict = Verdict::Failed;
            outcome.reason = "size " + std::to_string(result.produced) + " bytes, expected " +
                             std::to_string(size);
        }
    } catch (const EBiggerThanUncompressed& e) {
        outcome.verdict = Verdict::Failed;
        outcome.reason = e.what();
    } catch (const EZCompressionError&) {
        outcome.verdict = Verdict::Failed;
        outcome.reason = kReasonInvalidData;
    } catch (const EFatalUnzipError& e) {
        // The archive ends inside this entry's data: no password makes it whole.
        outcome.verdict = Verdict::Failed;
        outcome.reason = e.what();
        return outcome;
    }
    if (encrypted) {
        // A wrong password passes the one-byte check about once in 256 tries; then the data
        // decodes to garbage, too long, or not at all, and only now does it show.
        outcome.verdict = AskNewPassword(index) ? Verdict::Retry : Verdict::BadPassword;
    }
    return outcome;
}

}  // namespace tarvelo::zip

namespace tarvelo::zip {

void TUnzipPipeline::Progress(uint64_t fileDone, uint64_t size) {
    TZipReader& r = ctx_.reader;
    if (r.OnFilePercentDone)
        r.OnFilePercentDone(r, ctx_.percent(fileDone, size));
    if (r.OnTotalPercentDone)
        r.OnTotalPercentDone(r, ctx_.percent(doneBytes_ + fileDone, totalBytes_));
    ctx_.processMessages();
}

TUnzipPipeline::Outcome TUnzipPipeline::Deliver(const TZipHeaderInfo& entry,
                                                const TDecodeJob& job) {
    const uint64_t size = entry.UncompressedSize();
    for (uint64_t done = 0; done < size;) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(kDeliverBlock, size - done));
        if (job.keepOutput)
            target_.Write(job.output.data() + done, n);
        done += n;
        Progress(done, size);
    }
    Outcome outcome;
    outcome.crc = job.crc;
    // An AE-2 entry keeps no CRC: its authentication code, checked ahead, stands for it.
    const bool crcKept = !entry.IsAes() || entry.AesVersion != 2;
    outcome.verdict = !crcKept || job.crc == entry.CRC32 ? Verdict::Passed : Verdict::BadCRC;
    return outcome;
}

}  // namespace tarvelo::zip
