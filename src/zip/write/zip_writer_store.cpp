// TZipWriter writing steps: the update pass, carrying entries over, and storing one file.
#include <algorithm>
#include <cerrno>
#include <ctime>
#include <optional>
#include <unordered_map>

#include "zip/compress/block_deflater.h"
#include "zip/format/byte_io.h"
#include "zip/format/dos_time.h"
#include "zip/format/zip_exceptions.h"
#include "zip/select/zip_mask.h"
#include "zip/write/zip_writer.h"
#include "zip/write/zip_writer_run.h"

namespace tarvelo::zip {

namespace {

constexpr size_t kCopyChunk = 16384;
constexpr uint32_t kDataDescriptorSignature = 0x08074b50;

uint32_t Low32(uint64_t v) {
    return static_cast<uint32_t>(v);
}

// The DOS attribute bits in the low byte; where the system has file modes, also the mode in the
// high 16 bits under "made by" UNIX, so that unzip and other UNIX tools restore it.
void SetHostAttributes(TZipHeaderInfo& record, const platform::FileInfo& info) {
    record.ExternalAttributes = info.attributes & 0xFF;
    if (info.mode != 0) {
        record.VersionMadeBy = kVersionMadeByUnix;
        record.ExternalAttributes |= (info.mode & 0xFFFF) << 16;
    }
}

// Attributes, time and size of the file as it was opened.
void SetOpenedFile(TZipHeaderInfo& record, const platform::FileInfo& info,
                   uint64_t zip64Threshold) {
    SetHostAttributes(record, info);
    record.ModDateTime = UnixToDosDateTime(info.mtime);
    record.SetExactTime(info.mtime, info.mtimeNs);
    record.SetUncompressedSize(info.size);
    record.ReserveZip64Sizes = info.size >= zip64Threshold;
}

class FileSource : public TEntrySource {
  public:
    explicit FileSource(TLFNFileStream& f) : f_(f) {}
    size_t Read(void* data, size_t size) override { return f_.Read(data, size); }
    bool Rewind() override {
        f_.Seek(0);
        return true;
    }

  private:
    TLFNFileStream& f_;
};

}  // namespace

void TZipWriter::AddStored(Run& run, const TZipHeaderPtr& record, const Candidate& candidate,
                           bool partial) {
    run.nameList.Add(record);
    run.dirList.Add(record);
    ++run.end.TotalEntries;
    ++run.stored;
    if (Dispose && !candidate.isFolder && !partial)
        run.disposeList.push_back(candidate.path);
}

bool TZipWriter::EncryptedAsAsked(const TZipHeaderInfo& entry) const {
    if (entry.IsFolderEntry())
        return true;
    if (Password.empty())
        return !entry.IsEncrypted();
    if (Encryption == TZipEncryption::zeAes256)
        return entry.IsAes();
    return entry.IsEncrypted() && !entry.IsAes();
}

void TZipWriter::UpdatePass(Run& run) {
    // Remaining items by matching name, in list order; a hash look-up replaces the scan of the
    // whole list for every entry.
    std::unordered_map<std::string, std::vector<size_t>> byName;
    for (size_t i = 0; i < run.candidates.size(); ++i) {
        byName[MatchingName(run.candidates[i].path, run.names)].push_back(i);
    }
    const auto& old = directory_.Items();
    for (size_t index = 0; index < old.size(); ++index) {
        const TZipHeaderInfo& entry = *old[index];
        CheckCancel();
        Candidate* match = nullptr;
        auto it = byName.find(TSortedZip::IdentityKey(entry.FullName()));
        if (it != byName.end()) {
            for (size_t i : it->second) {
                if (!run.candidates[i].done) {
                    match = &run.candidates[i];
                    break;
                }
            }
        }
        if (match != nullptr) {
            match->done = true;
            if (run.filter.ReplacesEntry(
                    TFileStamp{match->size, match->mtime, match->mtimeNs, match->isFolder},
                    entry) ||
                !EncryptedAsAsked(entry)) {
                if (OnUpdate)
                    OnUpdate(*this, TUpdateAction::uaReplacing, static_cast<int>(index));
                QueueStore(run, *match);
                continue;
            }
            if (Dispose && !match->isFolder)
                run.disposeList.push_back(match->path);
            // Only a kept entry that matches the file on disk holds that file.
            if (OnFileArchived && !match->isFolder && entry.UncompressedSize() == match->size &&
                entry.ModDateTime == UnixToDosDateTime(match->mtime))
                OnFileArchived(*this, match->path, match->identity);
            run.totalBytes =
                run.totalBytes - std::min(run.totalBytes, match->size) + entry.CompressedSize();
        }
        if (OnUpdate)
            OnUpdate(*this, TUpdateAction::uaKeeping, static_cast<int>(index));
        QueueKeep(run, entry);
    }
}

void TZipWriter::KeepEntry(Run& run, const TZipHeaderInfo& old) {
    if (old.SizesUnknown) {
        // Copying it would write an empty entry in its place.
        throw EBadZipFile(ZipName() + ": entry \"" + old.FullName() +
                          "\" has no known size (its data descriptor was not found)");
    }
    TLFNFileStream& in = ArchiveStream();
    TZipStream& out = *run.out;
    unsigned char fixed[kLocalHeaderSize];
    in.Seek(old.RelativeOffset());
    if (!in.ReadFully(fixed, sizeof fixed) || LoadU32(fixed) != kLocalSignature) {
        throw EBadZipFile(ZipName() + ": entry \"" + old.FullName() +
                          "\" has no local header at offset " +
                          std::to_string(old.RelativeOffset()));
    }
    ByteReader r(fixed + 26, 4);
    uint16_t nameLength = r.U16();
    uint16_t extraLength = r.U16();
    std::string extra(extraLength, '\0');
    in.Seek(old.RelativeOffset() + kLocalHeaderSize + nameLength);
    if (!in.ReadFully(extra.data(), extra.size()))
        throw EFatalUnzipError();
    // The old Zip64 field is replaced by the one the new header needs, and time fields this
    // program wrote are written again from the record.
    extra = StripZip64Fields(extra);
    if (old.WritesTimeFields)
        extra = StripTimeFields(extra);

    auto rec = TRecordArena::Make(run.records);
    rec->Assign(old);
    rec->ReserveZip64Sizes = false;
    // A plain entry kept without its file (gone, or not selected this time) is encrypted on its
    // way when this run encrypts with AES: turning AES on leaves nothing of the archive in clear.
    std::optional<TWinZipAes> cipher;
    std::string encryptionPrefix;  // salt and password verifier
    if (!Password.empty() && Encryption == TZipEncryption::zeAes256 && !old.IsEncrypted() &&
        !old.IsFolderEntry()) {
        TAesSalt salt;
        DrawAesSalt(salt.data(), salt.size());
        cipher.emplace(Password, salt);
        rec->AesMethod = old.CompressionMethod;
        rec->CompressionMethod = kMethodAes;
        rec->AesStrength = kAesStrength256;
        rec->AesVersion = 2;
        rec->WritesAesField = true;
        rec->Flags |= kFlagEncrypted;
        rec->CRC32 = 0;
        rec->SetCompressedSize(old.CompressedSize() + kAesOverhead);
        encryptionPrefix.assign(salt.begin(), salt.end());
        encryptionPrefix.append(cipher->Verifier().begin(), cipher->Verifier().end());
    }
    // An encrypted entry's check byte depends on bit 3; such an entry keeps the bit and gets its
    // data descriptor written again. Any other entry loses both.
    bool descriptor = old.IsEncrypted() && (old.Flags & kFlagDataDescriptor) != 0;
    if (!descriptor)
        rec->Flags = static_cast<uint16_t>(rec->Flags & ~kFlagDataDescriptor);
    rec->LocalExtraLength = static_cast<uint16_t>(extra.size());
    WriteLocalHeader(*rec, out, extra);
    out.Write(encryptionPrefix);

    std::vector<unsigned char> buf(kCopyChunk);
    uint64_t left = old.CompressedSize();
    uint64_t copied = 0;
    while (left > 0) {
        size_t n = static_cast<size_t>(std::min<uint64_t>(left, buf.size()));
        if (!in.ReadFully(buf.data(), n))
            throw EFatalUnzipError();
        if (cipher)
            cipher->Encrypt(buf.data(), n);
        out.Write(buf.data(), n);
        left -= n;
        copied += n;
        run.processed += n;
        if (OnFilePercentDone)
            OnFilePercentDone(*this, Percent(copied, old.CompressedSize()));
        if (OnTotalPercentDone)
            OnTotalPercentDone(*this, Percent(run.processed, run.totalBytes));
    }
    if (cipher) {
        const TAesMac mac = cipher->FinishMac();
        out.Write(mac.data(), mac.size());
    }
    if (descriptor) {
        std::string d;
        ByteWriter w(d);
        w.U32(kDataDescriptorSignature);
        w.U32(rec->CRC32);
        if (rec->LocalZip64().DataSize >= 16) {
            w.U64(rec->CompressedSize());
            w.U64(rec->UncompressedSize());
        } else {
            w.U32(Low32(rec->CompressedSize()));
            w.U32(Low32(rec->UncompressedSize()));
        }
        out.Write(d);
    }
    if (!run.nameList.Contains(*rec))
        run.nameList.Add(rec);
    run.dirList.Add(rec);
    ++run.end.TotalEntries;
}

bool TZipWriter::PrepareStore(Run& run, Candidate& candidate, PendingEntry& entry) {
    const std::string& path = candidate.path;
    auto rec = TRecordArena::Make(run.records);
    rec->OEMConvert = OEMConvert;
    rec->InternalAttributes = 0;
    std::unique_ptr<TLFNFileStream> source;
    uint64_t sizeAtOpen = 0;

    if (candidate.isFolder) {
        std::string folder = path;
        while (folder.size() > 1 && folder.back() == kNativeDelimiter)
            folder.pop_back();
        auto info = platform::GetFileInfo(folder);
        rec->ModDateTime = UnixToDosDateTime(info ? info->mtime : std::time(nullptr));
        if (info)
            rec->SetExactTime(info->mtime, info->mtimeNs);
        rec->CompressionMethod = kMethodStored;
        rec->CRC32 = 0;
        if (info)
            SetHostAttributes(*rec, *info);
    } else if (run.pipeline && candidate.size <= WholeEntryLimit &&
               (PackLevel == 0 || TBlockDeflater::WholeBufferLevel(PackLevel))) {
        // A file the workers take whole is opened by them too: with many small files, opening
        // is most of the work. Until then the entry shows what the listing found; the open file
        // decides, and a file that cannot be opened is dealt with when its turn to be written
        // comes.
        platform::FileInfo listed;
        listed.attributes = candidate.attributes;
        listed.mode = candidate.mode;
        listed.mtime = candidate.mtime;
        listed.mtimeNs = candidate.mtimeNs;
        listed.size = candidate.size;
        SetOpenedFile(*rec, listed, Zip64HeaderThreshold);
        sizeAtOpen = candidate.size;
        entry.identity = candidate.identity;
        const size_t cut = path.rfind(kNativeDelimiter);
        if (cut != std::string::npos && cut + 1 < path.size()) {
            entry.toOpen.folder = SourceFolder(run, path, cut);
            entry.toOpen.name = path.substr(cut + 1);
        }
        entry.toOpen.path = path;
        rec->CRC32 = 0xFFFFFFFFu;
    } else {
        // The archive record is read later, by whoever reads the file.
        source = OpenForStore(run, path, *rec, true);
        if (!source)
            return false;
        sizeAtOpen = rec->UncompressedSize();
        entry.identity = IdentityOf(platform::GetOpenFileInfo(source->File(), path));
        rec->CRC32 = 0xFFFFFFFFu;
        rec->CompressionMethod = kMethodDeflated;
    }

    std::string folder, fileName;
    MakeStoredName(path, run.names, folder, fileName);
    rec->SetFolder(folder);
    rec->SetFileName(fileName);
    rec->SetRelativeOffset(run.out->Position());

    auto dropped = [&](TSkipReason reason) {
        run.totalBytes -= std::min(run.totalBytes, candidate.size);
        FireSkipping(reason, path);
        return false;
    };
    if (NameTaken(run, *rec))
        return dropped(TSkipReason::srNoOverwrite);
    if (OnStartZip) {
        bool skip = false;
        OnStartZip(*this, path, *rec, skip);
        if (skip)
            return dropped(TSkipReason::srSkippedInStartZip);
        // The handler may have renamed the entry onto an existing one.
        if (NameTaken(run, *rec))
            return dropped(TSkipReason::srNoOverwrite);
    }

    if (!candidate.isFolder) {
        bool store = PackLevel == 0;
        for (const std::string& mask : NoCompressList) {
            if (!store && MatchMask(mask, rec->FileName()))
                store = true;
        }
        rec->CompressionMethod = store ? kMethodStored : kMethodDeflated;
        if (!Password.empty() && Encryption == TZipEncryption::zeAes256) {
            // Set before the first local header, which must keep its length when rewritten.
            rec->AesMethod = rec->CompressionMethod;
            rec->CompressionMethod = kMethodAes;
            rec->AesStrength = kAesStrength256;
            rec->AesVersion = 2;
            rec->WritesAesField = true;
        }
    }
    entry.record = rec;
    entry.candidate = &candidate;
    entry.archiveBitPending = source != nullptr;
    entry.source = std::move(source);
    entry.sizeAtOpen = sizeAtOpen;
    entry.nameHash = TNameIndex::FoldedHash(rec->Folder(), rec->FileName());
    return true;
}

// Opens a source to be stored and puts its attributes, time and size into `record`; a file that
// cannot be opened is examined and reported, and opened again for as long as the handler asks
// for a retry. Null: the file is left out.
std::unique_ptr<TLFNFileStream> TZipWriter::OpenForStore(Run& run, const std::string& path,
                                                         TZipHeaderInfo& record,
                                                         bool mayWriteQueued) {
    auto source = std::make_unique<TLFNFileStream>(kSourceStreamBuffer);
    // Opening first: in the common case the open file tells all that is needed, without
    // further look-ups by path. Only a file that cannot be opened is examined.
    bool opened = OpenSource(run, *source, path);
    if (!opened && mayWriteQueued && (errno == EMFILE || errno == ENFILE) && !run.queue.empty()) {
        // Out of descriptors: the queued entries hold their folders and sources open, and
        // once they are written out there is room again.
        WriteAllQueued(run);
        run.sourceFolderPath.clear();
        run.sourceFolder.reset();
        opened = OpenSource(run, *source, path);
    }
    if (!opened) {
        auto info = platform::GetFileInfo(path);
        if (!info) {
            if (OnNoSuchFile)
                OnNoSuchFile(*this, path);
            return nullptr;
        }
        if (PassOverSpecial(path, *info))
            return nullptr;
    }
    while (!opened) {
        bool retry = false;
        if (OnSkippingFile)
            OnSkippingFile(*this, TSkipReason::srFileOpenError, path, -1, retry);
        if (!retry)
            return nullptr;
        opened = source->Open(path, TLFNFileStream::Mode::Read);
    }
    SetOpenedFile(record, platform::GetOpenFileInfo(source->File(), path), Zip64HeaderThreshold);
    return source;
}

// The folder `path` lies in (its delimiter at `cut`), kept open while files of one folder follow
// one another; null when it cannot be opened.
std::shared_ptr<const platform::FolderHandle> TZipWriter::SourceFolder(Run& run,
                                                                       const std::string& path,
                                                                       size_t cut) {
    if (run.sourceFolderPath.compare(0, std::string::npos, path, 0, cut + 1) != 0) {
        run.sourceFolderPath.assign(path, 0, cut + 1);
        auto folder = std::make_shared<platform::FolderHandle>();
        run.sourceFolder = folder->Open(run.sourceFolderPath) ? std::move(folder) : nullptr;
    }
    return run.sourceFolder;
}

// Through the open folder when the file lies in the same folder as the one before.
bool TZipWriter::OpenSource(Run& run, TLFNFileStream& source, const std::string& path) {
    const size_t cut = path.rfind(kNativeDelimiter);
    if (cut == std::string::npos || cut + 1 >= path.size())
        return source.Open(path, TLFNFileStream::Mode::Read);
    return source.OpenReadIn(SourceFolder(run, path, cut).get(), path.substr(cut + 1), path);
}

// A file the workers could not open goes through the same examination, reports and retries as
// any other; false when it is left out.
bool TZipWriter::OpenAfterWorker(Run& run, PendingEntry& entry) {
    const std::string& path = entry.candidate->path;
    entry.source = OpenForStore(run, path, *entry.record, false);
    if (!entry.source)
        return false;
    entry.sizeAtOpen = entry.record->UncompressedSize();
    entry.identity = IdentityOf(platform::GetOpenFileInfo(entry.source->File(), path));
    SetArchiveBit(*entry.record, platform::OpenFileArchiveBit(entry.source->File()));
    return true;
}

void TZipWriter::WriteStore(Run& run, PendingEntry& entry) {
    TZipHeaderInfo& rec = *entry.record;
    const std::string& path = entry.candidate->path;
    const bool isFolder = entry.candidate->isFolder;
    rec.SetRelativeOffset(run.out->Position());
    if (entry.job) {
        run.pipeline->Wait(*entry.job);
        if (entry.job->openFailed) {
            const int openError = entry.job->openError;
            run.pipeline->Recycle(*entry.job);
            entry.job.reset();
            // Out of descriptors: once every job has run, the folders and files the others
            // held are closed again.
            if (openError == EMFILE || openError == ENFILE)
                run.pipeline->Drain();
            if (!OpenAfterWorker(run, entry))
                return;
        } else {
            if (!entry.toOpen.path.empty()) {
                SetOpenedFile(rec, entry.job->opened, Zip64HeaderThreshold);
                entry.sizeAtOpen = entry.job->opened.size;
                entry.identity = IdentityOf(entry.job->opened);
            }
            if (!entry.job->tooLarge) {
                WriteProduced(run, entry);
                return;
            }
            // The file grew past what is held in memory: produce it here after all.
            SetArchiveBit(rec, entry.job->archiveBit);
            entry.source = std::move(entry.job->source);
            entry.source->Seek(0);
            run.pipeline->Recycle(*entry.job);
            entry.job.reset();
        }
    }
    WriteLocalHeader(rec, *run.out);
    uint64_t headerEnd = run.out->Position();

    if (!isFolder) {
        TProduced produced =
            ProduceData(run, entry, rec, path, *entry.source, entry.sizeAtOpen, entry.sizeChanged);
        if (produced == TProduced::NeedsZip64) {
            // The file grew past what a header without a Zip64 field can describe: it is
            // written again, whole, behind a header that has one.
            rec.ReserveZip64Sizes = true;
            run.out->Seek(rec.RelativeOffset());
            WriteLocalHeader(rec, *run.out);
            headerEnd = run.out->Position();
            entry.source->Seek(0);
            produced = ProduceData(run, entry, rec, path, *entry.source, entry.sizeAtOpen,
                                   entry.sizeChanged);
        }
        if (produced == TProduced::SourceChanged) {
            // The source kept changing under encryption: the entry is left out; its bytes are
            // overwritten by what follows and cut off at the end.
            run.out->Seek(rec.RelativeOffset());
            run.totalBytes -= std::min(run.totalBytes, entry.candidate->size);
            FireSkipping(TSkipReason::srFileOpenError, path);
            return;
        }
        uint64_t end = run.out->Position();
        run.out->Seek(rec.RelativeOffset());
        WriteLocalHeader(rec, *run.out);
        if (run.out->Position() != headerEnd) {
            throw EZipEngineException("Local header of " + path + " changed its length");
        }
        run.out->Seek(end);
    }
    if (entry.source)
        entry.source->Abandon();
    if (ResetArchiveBitOnZip && !isFolder)
        run.resetArchiveBit.push_back(path);
    if (OnEndZip) {
        OnEndZip(*this, path, Low32(rec.UncompressedSize()), Low32(rec.CompressedSize()),
                 Low32(run.out->Position()));
    }
    if (!isFolder)
        ReportArchived(entry);
    AddStored(run, entry.record, *entry.candidate, entry.sizeChanged);
}

void TZipWriter::ReportArchived(PendingEntry& entry) {
    // A file that lost bytes while it was read is not in the archive as it is on disk.
    if (!OnFileArchived || entry.sizeChanged)
        return;
    // The bytes read stand for the size: a file that grew or shrank while it was read no longer
    // matches what the archive holds of it.
    entry.identity.size = entry.record->UncompressedSize();
    OnFileArchived(*this, entry.candidate->path, entry.identity);
}

void TZipWriter::DrawAesSalt(uint8_t* salt, size_t size) {
    if (OnAesSalt) {
        OnAesSalt(salt, size);
    } else if (!platform::SystemRandomBytes(salt, size)) {
        throw EZipEngineException("The system's random source failed; nothing is encrypted");
    }
}

std::function<void(TByteBuffer&)> TZipWriter::AesSealStep(const std::shared_ptr<TAesSeal>& aes) {
    return [password = Password, aes](TByteBuffer& data) {
        TWinZipAes cipher(password, aes->salt);
        cipher.Encrypt(data.data(), data.size());
        aes->verifier = cipher.Verifier();
        aes->mac = cipher.FinishMac();
        aes->saltTaken = true;
        aes->sealed = true;
    };
}

TEntryDataSettings TZipWriter::DataSettings(const TZipHeaderInfo& record, Run& run, TAesSeal* aes) {
    TEntryDataSettings settings;
    settings.store = record.DataMethod() == kMethodStored;
    settings.level = PackLevel;
    settings.password = Password;
    settings.aes = record.IsAes();
    settings.randomSalt = [this, aes](uint8_t* salt, size_t size) {
        if (aes != nullptr && !aes->saltTaken && size == aes->salt.size()) {
            std::copy(aes->salt.begin(), aes->salt.end(), salt);
            aes->saltTaken = true;
        } else {
            DrawAesSalt(salt, size);
        }
    };
    settings.readLimit = record.ReserveZip64Sizes ? UINT64_MAX : Zip64HeaderThreshold;
    settings.randomByte = [this] { return static_cast<uint8_t>((random_() % 32767) >> 7); };
    if (OnEncrypt) {
        settings.encryptBlock = [this](uint8_t* data, size_t size) {
            OnEncrypt(*this, data, size, Password);
        };
    }
    if (run.pipeline && TBlockDeflater::WholeBufferLevel(PackLevel)) {
        settings.pipeline = run.pipeline.get();
        settings.blockSize = std::max<size_t>(DeflateBlockSize, 1);
    }
    return settings;
}

TZipWriter::TProduced TZipWriter::ProduceData(Run& run, PendingEntry& entry, TZipHeaderInfo& record,
                                              const std::string& path, TLFNFileStream& source,
                                              uint64_t sizeAtOpen, bool& partial) {
    TZipStream& out = *run.out;
    const uint64_t dataStart = out.Position();
    TEntryDataSettings settings = DataSettings(record, run, entry.aes.get());
    FileSource src(source);
    uint64_t readSoFar = 0;
    const uint64_t processedBefore = run.processed;
    TDataSink sink = [&](const uint8_t* data, size_t size) {
        out.Write(data, size);
        AfterBlockWritten();
    };
    TReadProgress progress = [&](size_t n) {
        readSoFar += n;
        run.processed += n;
        if (OnFilePercentDone)
            OnFilePercentDone(*this, Percent(readSoFar, sizeAtOpen));
        if (OnTotalPercentDone)
            OnTotalPercentDone(*this, Percent(run.processed, run.totalBytes));
    };

    TEntryDataResult result;
    constexpr int kAttempts = 3;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        if (attempt > 0) {
            out.Seek(dataStart);
            source.Seek(0);
            readSoFar = 0;
            run.processed = processedBefore;
        }
        result = producer_.Produce(src, settings, sink, progress);
        if (!result.sourceChanged)
            break;
    }
    if (result.sourceChanged)
        return TProduced::SourceChanged;
    if (result.bytesRead >= settings.readLimit) {
        // Stopped at the limit: anything left is more than this header allows for.
        uint8_t probe;
        if (src.Read(&probe, 1) == 1) {
            out.Seek(dataStart);
            run.processed = processedBefore;
            return TProduced::NeedsZip64;
        }
    }
    partial = !ApplyResult(record, result, path, sizeAtOpen);
    return TProduced::Done;
}

bool TZipWriter::ApplyResult(TZipHeaderInfo& record, const TEntryDataResult& result,
                             const std::string& path, uint64_t sizeAtOpen) {
    // A file that grew was read to its end and is archived whole as it then was; one that
    // shrank holds only what was left, and is named.
    const bool whole = result.bytesRead >= sizeAtOpen;
    if (!whole) {
        // Still the size it had: a read failed, rather than the file changing.
        const auto now = platform::GetFileInfo(path);
        const char* what = now && now->size == sizeAtOpen ? "could not be read to its end"
                                                          : "changed size while being read";
        HandleMessage(kMsgFileShrank,
                      std::string(what) + ": archived " + std::to_string(result.bytesRead) +
                          " of " + std::to_string(sizeAtOpen) + " bytes",
                      path, kMbOk, kIdOk);
    }
    // AE-2 leaves the CRC out: the authentication code checks the data, and a CRC of the plain
    // bytes would tell something about them.
    record.CRC32 = record.IsAes() && record.AesVersion == 2 ? 0 : result.crc;
    record.SetUncompressedSize(result.bytesRead);
    record.SetCompressedSize(result.dataBytes + result.encryptionOverhead);
    uint16_t flags = record.Flags;
    flags = static_cast<uint16_t>(flags & ~(kFlagFast | kFlagMaximum | kFlagEncrypted));
    if (PackLevel <= 2)
        flags |= kFlagFast;
    if (PackLevel >= 8)
        flags |= kFlagMaximum;
    if (result.encrypted)
        flags |= kFlagEncrypted;
    record.Flags = flags;
    return whole;
}

}  // namespace tarvelo::zip
