// The unzip pipeline: entry selection and the per-entry steps common to test and extraction.
#include "zip/unzip_pipeline.h"

#include <unordered_map>

#include "zip/lfn_file_stream.h"
#include "zip/zip_crypto.h"
#include "zip/zip_exceptions.h"
#include "zip/zip_mask.h"
#include "zip/zip_reader.h"

namespace tarvelo::zip {

namespace {

// Takes a test or an extraction from selecting entries to checking their decoded data, and leaves
// the output to a TUnzipTarget. Run marks the selected entries and adds up their sizes before any
// work, so progress has a fixed total, then processes them one by one. ProcessEntry finds the
// data, has the target open its output, and feeds it through a sink; the target then gets Commit
// when CRC and size agree or Discard when they do not, with Rewind before another password is
// tried. Indexes passed to events are positions in the presented order, not in the archive's.
constexpr uint16_t kFlagStrongEncryption = 0x0040;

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
                               const std::vector<TZipHeaderPtr>& archiveOrder,
                               const std::vector<TZipHeaderPtr>& presented,
                               std::function<void()> processMessages,
                               std::function<int(uint64_t, uint64_t)> percent) {
    TUnzipContext context{
        reader, archive, archiveOrder, {}, std::move(processMessages), std::move(percent), {}};
    if (presented == archiveOrder) {
        // The usual case (SortMode ByNone): indexes are positions.
        for (size_t i = 0; i < archiveOrder.size(); ++i)
            context.indexes.push_back(static_cast<int>(i));
        return context;
    }
    // Entries are matched by address, so both lists must share the same header objects. With
    // archive order A, B, C presented as C, A, B, the indexes become 1, 2, 0; an entry that is not
    // presented gets -1.
    std::unordered_map<const TZipHeaderInfo*, int> index;
    for (size_t i = 0; i < presented.size(); ++i)
        index[presented[i].get()] = static_cast<int>(i);
    for (const TZipHeaderPtr& entry : archiveOrder) {
        auto found = index.find(entry.get());
        context.indexes.push_back(found != index.end() ? found->second : -1);
    }
    return context;
}

TUnzipPipeline::TUnzipPipeline(TUnzipContext context, TUnzipTarget& target)
    : ctx_(std::move(context)), target_(target) {}

bool TUnzipPipeline::Selected(const TZipHeaderInfo& entry,
                              const std::vector<std::string>& masks) const {
    // Tested before DoAll, so folder entries stay out without RecreateDirs even when everything is
    // wanted.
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
    // The list is empty before the first event fires, so names a handler adds stay for the next
    // operation.
    masks.swap(r.FilesList);  // the operation uses the list up

    std::vector<size_t> selected;
    for (size_t i = 0; i < ctx_.entries.size(); ++i) {
        TZipHeaderInfo& entry = *ctx_.entries[i];
        // Both flags are set on each entry, selected or not, which clears what an earlier
        // operation left there.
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
    // Stopping here also means that OnUnZipComplete is not called.
    if (stopNow)
        return 0;

    int processed = 0;
    for (size_t i : selected) {
        ctx_.processMessages();
        TZipHeaderInfo& entry = *ctx_.entries[i];
        if (ProcessEntry(entry, ctx_.indexes[i])) {
            entry.Processed = true;
            ++processed;
        }
        // Counted for skipped and failed entries too, so that total progress still ends at
        // totalBytes_.
        doneBytes_ += entry.UncompressedSize();
    }
    if (r.OnUnZipComplete)
        r.OnUnZipComplete(r, processed);
    return processed;
}

// The answer is the handler's retry flag, false when there is no handler.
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
    // The check is one byte: a CRC32 of 0xCBF43926 gives 0xCB, a ModDateTime of 0x5A217C40 gives
    // 0x7C. Each pass seeks back and reads the header again, since the try before has consumed it.
    // On success the archive stands just past the header and crypto is ready for the data.
    for (;;) {
        uint8_t header[kEncryptionHeaderSize];
        SeekTo(ctx_.archive, dataStart);
        // An entry too small for the header is reported as a bad password instead of reading into
        // what follows it. It also keeps ProcessEntry's subtraction of the header size from going
        // below zero.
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
    FireSkipping(r, TSkipReason::srBadPassword, entry.FullName(), index);
    return false;
}

bool TUnzipPipeline::AskNewPassword(int index) {
    TZipReader& r = ctx_.reader;
    if (!r.OnBadPassword)
        return false;
    // The handler edits a copy. Leaving it unchanged means giving up, which ends the retry loops;
    // a new password is stored in the reader and so also serves the entries that follow.
    std::string password = r.Password;
    r.OnBadPassword(r, index, password);
    if (password == r.Password)
        return false;
    r.Password = password;
    return true;
}

bool TUnzipPipeline::ProcessEntry(const TZipHeaderInfo& entry, int index) {
    TZipReader& r = ctx_.reader;
    if (entry.IsFolderEntry())
        return target_.Folder(entry, index);

    // The local header is read only for the lengths of its name and extra field.
    uint8_t local[kLocalHeaderSize];
    SeekTo(ctx_.archive, entry.RelativeOffset());
    if (!ctx_.archive.ReadFully(local, sizeof local))
        throw EFatalUnzipError();
    // The lengths come from the local header because its extra field may differ in length from the
    // central directory's. At offset 1000, with a name of 8 bytes and an extra field of 28, the
    // data starts at 1000 + 30 + 8 + 28 = 1066.
    const uint64_t dataStart =
        entry.RelativeOffset() + kLocalHeaderSize + Le16(local + 26) + Le16(local + 28);

    std::string path;
    // Up to the call of Open a refusal simply returns; there is no output yet to discard.
    if (!target_.OutputPath(entry, index, path))
        return false;
    bool skip = false;
    if (r.OnStartUnZip)
        r.OnStartUnZip(r, index, path, skip);
    if (skip)
        return false;
    // Strong encryption (flag bit 6) is as foreign as an unknown method.
    const bool decodable = TEntryDecoder::MethodSupported(entry.CompressionMethod) &&
                           (entry.Flags & kFlagStrongEncryption) == 0;
    // When the target accepts such an entry, nothing is decoded and it ends below as a CRC
    // failure.
    if (!decodable && !target_.UnknownMethod(entry))
        return false;
    if (!target_.Open(entry, index, path))
        return false;

    const uint64_t size = entry.UncompressedSize();
    try {
        // Each pass is one full attempt with a fresh cipher, the archive back at the start of the
        // data and progress at zero; only a new password leads to another.
        for (;;) {
            TZipCrypto crypto;
            TZipCrypto* decrypt = nullptr;
            uint64_t packed = entry.CompressedSize();
            if (entry.IsEncrypted() && decodable) {
                if (!CheckPassword(entry, index, dataStart, crypto)) {
                    target_.Discard();
                    return false;
                }
                decrypt = &crypto;
                // The compressed size includes the encryption header, which CheckPassword has
                // already read: 112 bytes stored leave 100 to decode.
                packed -= kEncryptionHeaderSize;
            } else {
                SeekTo(ctx_.archive, dataStart);
            }
            uint64_t fileDone = 0;
            auto sink = [&](const uint8_t* data, size_t count) {
                target_.Write(data, count);
                fileDone += count;
                if (r.OnFilePercentDone)
                    r.OnFilePercentDone(r, ctx_.percent(fileDone, size));
                if (r.OnTotalPercentDone) {
                    r.OnTotalPercentDone(r, ctx_.percent(doneBytes_ + fileDone, totalBytes_));
                }
                ctx_.processMessages();
            };
            TEntryDecoder::Result result;
            result.supported = false;  // nothing is decoded; the CRC check fails the entry
            if (decodable) {
                result = decoder_.Decode(ctx_.archive, packed, entry.CompressionMethod, entry.Flags,
                                         size, decrypt, sink);
            }
            if (result.supported && result.crc == entry.CRC32 && result.produced == size) {
                if (!target_.Commit(entry, index))
                    return false;
                if (r.OnEndUnZip)
                    r.OnEndUnZip(r, index, path);
                return true;
            }
            // Damaged data in an encrypted entry looks the same as a wrong password here, so it
            // also leads to the question and to srBadPassword, not to OnBadCRC.
            if (entry.IsEncrypted() && result.supported) {
                // A wrong password can pass the one-byte check; only the CRC tells.
                if (AskNewPassword(index)) {
                    // The target has already been given the wrongly decrypted bytes and must start
                    // over before the next attempt.
                    target_.Rewind();
                    continue;
                }
                target_.Discard();
                FireSkipping(r, TSkipReason::srBadPassword, entry.FullName(), index);
                return false;
            }
            target_.Discard();
            if (r.OnBadCRC)
                r.OnBadCRC(r, result.crc, entry.CRC32, index);
            return false;
        }
    } catch (...) {
        // Covers errors from the archive, the target and event handlers alike. The output is
        // discarded and the exception goes on through Run, which ends the operation with the
        // remaining entries unprocessed.
        target_.Discard();
        throw;
    }
}

}  // namespace tarvelo::zip
