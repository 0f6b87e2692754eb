// TZipWriter's queue between announcing an entry and writing it: files are read and compressed
// on worker threads while earlier entries are written, always in selection order.
#include <algorithm>

#include "zip/compress/block_deflater.h"
#include "zip/write/zip_writer.h"
#include "zip/write/zip_writer_run.h"

namespace tarvelo::zip {

namespace {

// How far announcing may run ahead of writing: enough entries to keep the workers busy on tiny
// files, and a bound on the bytes held in memory for them.
constexpr size_t kMaxQueuedEntries = 256;
constexpr uint64_t kMaxQueuedBytes = uint64_t{4} << 20;

uint32_t Low32(uint64_t v) {
    return static_cast<uint32_t>(v);
}

}  // namespace

void TZipWriter::QueueStore(Run& run, Candidate& candidate) {
    PendingEntry entry;
    if (!PrepareStore(run, candidate, entry))
        return;
    const bool store = entry.record->DataMethod() == kMethodStored;
    std::function<void(TByteBuffer&)> seal;
    if (entry.record->IsAes()) {
        entry.aes = std::make_shared<TAesSeal>();
        DrawAesSalt(entry.aes->salt.data(), entry.aes->salt.size());
        seal = AesSealStep(entry.aes);
    }
    if (!entry.toOpen.path.empty()) {
        entry.job = run.pipeline->Submit(std::make_unique<TLFNFileStream>(kSourceStreamBuffer),
                                         entry.sizeAtOpen, store, PackLevel, WholeEntryLimit,
                                         entry.toOpen, std::move(seal));
        entry.toOpen.folder.reset();
        run.queuedBytes += entry.sizeAtOpen;
    } else if (entry.source && run.pipeline && entry.sizeAtOpen <= WholeEntryLimit &&
               (store || TBlockDeflater::WholeBufferLevel(PackLevel))) {
        entry.job = run.pipeline->Submit(std::move(entry.source), entry.sizeAtOpen, store,
                                         PackLevel, WholeEntryLimit, {}, std::move(seal));
        run.queuedBytes += entry.sizeAtOpen;
    } else if (entry.archiveBitPending) {
        SetArchiveBit(*entry.record, platform::OpenFileArchiveBit(entry.source->File()));
        entry.archiveBitPending = false;
    }
    run.queue.push_back(std::move(entry));
    while (run.queue.size() > kMaxQueuedEntries ||
           (run.queue.size() > 1 && run.queuedBytes > kMaxQueuedBytes)) {
        WriteOldest(run);
    }
}

void TZipWriter::QueueKeep(Run& run, const TZipHeaderInfo& old) {
    PendingEntry entry;
    entry.keep = &old;
    entry.nameHash = TNameIndex::FoldedHash(old.Folder(), old.FileName());
    run.queue.push_back(std::move(entry));
    while (run.queue.size() > kMaxQueuedEntries)
        WriteOldest(run);
}

void TZipWriter::WriteOldest(Run& run) {
    PendingEntry entry = std::move(run.queue.front());
    run.queue.pop_front();
    if (entry.job)
        run.queuedBytes -= std::min(run.queuedBytes, entry.sizeAtOpen);
    if (entry.keep != nullptr) {
        KeepEntry(run, *entry.keep);
    } else {
        WriteStore(run, entry);
    }
}

void TZipWriter::WriteAllQueued(Run& run) {
    while (!run.queue.empty())
        WriteOldest(run);
}

bool TZipWriter::NameTaken(Run& run, const TZipHeaderInfo& record) {
    // A queued entry of the same name (or one that merely hashes alike) may still be left out:
    // wait and see. The queue is short, so a scan of it is cheaper than an index.
    const uint64_t hash = TNameIndex::FoldedHash(record.Folder(), record.FileName());
    for (const PendingEntry& queued : run.queue) {
        if (queued.nameHash == hash) {
            WriteAllQueued(run);
            break;
        }
    }
    return run.nameList.FindByName(record.Folder(), record.FileName()) != nullptr;
}

void TZipWriter::WriteProduced(Run& run, PendingEntry& entry) {
    TZipHeaderInfo& rec = *entry.record;
    TEntryJob& job = *entry.job;
    const std::string& path = entry.candidate->path;
    TEntryDataSettings settings = DataSettings(rec, run, entry.aes.get());

    // Every size is known before the header: it is written once, with its final values.
    SetArchiveBit(rec, job.archiveBit);
    if (job.store)
        rec.SetDataMethod(kMethodStored);
    TEntryDataResult result;
    result.crc = job.crc;
    result.bytesRead = job.bytesRead;
    result.dataBytes = job.data.size();
    result.encrypted = !settings.password.empty();
    result.encryptionOverhead = EncryptionOverhead(settings);
    entry.sizeChanged = !ApplyResult(rec, result, path, entry.sizeAtOpen);
    WriteLocalHeader(rec, *run.out);

    uint64_t readSoFar = 0;
    TDataSink sink = [&](const uint8_t* data, size_t size) {
        run.out->Write(data, size);
        AfterBlockWritten();
    };
    TReadProgress progress = [&](size_t n) {
        readSoFar += n;
        run.processed += n;
        if (OnFilePercentDone)
            OnFilePercentDone(*this, Percent(readSoFar, entry.sizeAtOpen));
        if (OnTotalPercentDone)
            OnTotalPercentDone(*this, Percent(run.processed, run.totalBytes));
    };
    if (entry.aes && entry.aes->sealed) {
        // Encrypted by the worker: salt and verifier, the data as it is, the code after it.
        sink(entry.aes->salt.data(), entry.aes->salt.size());
        sink(entry.aes->verifier.data(), entry.aes->verifier.size());
        TEntryDataSettings plain = settings;
        plain.password.clear();
        TEntryDataProducer::WriteReady(job.data.data(), job.data.size(), job.crc, job.bytesRead,
                                       plain, sink, progress);
        sink(entry.aes->mac.data(), entry.aes->mac.size());
    } else {
        TEntryDataProducer::WriteReady(job.data.data(), job.data.size(), job.crc, job.bytesRead,
                                       settings, sink, progress);
    }
    run.pipeline->Recycle(job);
    entry.job.reset();

    if (ResetArchiveBitOnZip)
        run.resetArchiveBit.push_back(path);
    if (OnEndZip) {
        OnEndZip(*this, path, Low32(rec.UncompressedSize()), Low32(rec.CompressedSize()),
                 Low32(run.out->Position()));
    }
    ReportArchived(entry);
    AddStored(run, entry.record, *entry.candidate, entry.sizeChanged);
}

}  // namespace tarvelo::zip
