// The state of one run of TZipWriter::Zip, shared by the writer's source files.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "zip/compress/compression_pipeline.h"
#include "zip/format/record_arena.h"
#include "zip/select/file_filter.h"
#include "zip/write/winzip_aes.h"
#include "zip/write/zip_writer.h"

namespace tarvelo::zip {

// An AES entry's salt, drawn when the entry is queued so that salts come in the entries' order
// however many threads there are; and, once a worker encrypted the data, what goes around it.
struct TAesSeal {
    TAesSalt salt{};
    bool saltTaken = false;  // one encryption used it; another attempt draws a fresh one
    bool sealed = false;     // the worker encrypted the job's data
    TAesVerifier verifier{};
    TAesMac mac{};
};

struct TZipWriter::PendingEntry {
    const TZipHeaderInfo* keep = nullptr;  // an old entry carried over, or else
    TZipHeaderPtr record;                  // a new entry
    Candidate* candidate = nullptr;
    std::unique_ptr<TLFNFileStream> source;  // a file this thread produces itself
    std::shared_ptr<TEntryJob> job;          // a file the workers produce
    TSourceToOpen toOpen;                    // a file the workers are to open (see PrepareStore)
    uint64_t sizeAtOpen = 0;
    TArchivedIdentity identity;  // the file as it was opened
    uint64_t nameHash = 0;       // TNameIndex::FoldedHash of the stored name
    // The archive attribute is still to be read (by the worker, or before writing here).
    bool archiveBitPending = false;
    bool sizeChanged = false;       // shrank while it was read: the entry holds part of it
    std::shared_ptr<TAesSeal> aes;  // AES entries only
};

// The stream buffer of a source: sources are read in large blocks straight into the caller's
// buffer, and a small one keeps the cost of many tiny files down.
constexpr size_t kSourceStreamBuffer = 4096;

// Puts a source's archive attribute, read once the file was open, into its entry.
inline void SetArchiveBit(TZipHeaderInfo& rec, bool set) {
    if (set) {
        rec.ExternalAttributes |= platform::faArchive;
    } else {
        rec.ExternalAttributes &= ~static_cast<uint32_t>(platform::faArchive);
    }
}

struct TZipWriter::Run {
    TFileFilter filter;  // what selection takes, and which entries it replaces
    std::vector<Candidate> candidates;
    uint64_t totalBytes = 0;
    uint64_t processed = 0;
    TStoredNameOptions names;
    bool replacing = false;
    std::string tempName;
    TZipStream* out = nullptr;
    TSortedZip nameList{TZipSortMode::ByName, true};  // finds duplicate stored names
    TSortedZip dirList{TZipSortMode::ByNone};  // order of the local headers (names: nameList)
    TEndCentral end;
    // Where the records of new and kept entries are made (they outlive the run in the directory).
    std::shared_ptr<TRecordArena> records = std::make_shared<TRecordArena>();
    int stored = 0;
    std::vector<std::string> disposeList;
    std::vector<std::string> resetArchiveBit;

    // The folder of the last source opened, kept open while its files follow one another (and
    // while workers still have files of it to open).
    std::shared_ptr<const platform::FolderHandle> sourceFolder;
    std::string sourceFolderPath;

    std::unique_ptr<TCompressionPipeline> pipeline;
    std::deque<PendingEntry> queue;
    uint64_t queuedBytes = 0;
};

}  // namespace tarvelo::zip
