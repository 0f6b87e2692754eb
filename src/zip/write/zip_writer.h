// TZipWriter: writes and updates ZIP archives from file patterns (FilesList).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/file_handle.h"
#include "platform/platform.h"
#include "zip/format/archived_file.h"
#include "zip/format/byte_buffer.h"
#include "zip/format/stored_name.h"
#include "zip/read/zip_reader.h"
#include "zip/select/file_filter.h"
#include "zip/write/entry_data.h"

namespace tarvelo::zip {

class TArchiveOutput;
struct TAesSeal;

struct TMultiZipInfo {
    TMultiMode MultiMode = TMultiMode::mmNone;  // only mmNone is written so far
};

class TZipWriter : public TZipReader {
  public:
    TZipWriter();
    ~TZipWriter() override;

    // ---- Published properties -----------------------------------------------------------
    int PackLevel = 6;  // 0 stores; 1..9 deflate level
    bool Recurse = false;
    bool Dispose = false;
    TZipAction ZipAction = TZipAction::zaUpdate;
    TMultiZipInfo MultiZipInfo;
    std::string TempPath;
    bool SkipIfArchiveBitNotSet = false;
    bool ResetArchiveBitOnZip = false;
    std::vector<std::string> ExcludeList;
    std::vector<std::string> NoCompressList;
    bool AddDirEntriesOnRecurse = false;
    // The cipher of the entries when Password is set.
    TZipEncryption Encryption = TZipEncryption::zeTraditional;

    // Entries up to this size are read whole and deflated in one piece; larger ones are cut
    // into DeflateBlockSize blocks deflated side by side and joined into one stream.
    size_t WholeEntryLimit = size_t{4} << 20;
    size_t DeflateBlockSize = size_t{1} << 20;
    // Sources this large when opened get a Zip64 size field in their local header. A smaller
    // one that grows past it while read is written again, whole, behind a header with one.
    uint64_t Zip64HeaderThreshold = 0xF0000000ull;

    bool StorePaths() const { return storePaths_; }
    void SetStorePaths(bool value);  // False also clears StoreVolumes and RelativePaths
    bool RelativePaths() const { return relativePaths_; }
    void SetRelativePaths(bool value);  // True also sets StorePaths and Recurse
    bool StoreVolumes() const { return storeVolumes_; }
    void SetStoreVolumes(bool value);  // True also sets StorePaths

    bool IncludeHiddenFiles() const { return (searchAttributes_ & platform::faHidden) != 0; }
    void SetIncludeHiddenFiles(bool value) { SetSearchBit(platform::faHidden, value); }
    bool IncludeSysFiles() const { return (searchAttributes_ & platform::faSysFile) != 0; }
    void SetIncludeSysFiles(bool value) { SetSearchBit(platform::faSysFile, value); }
    bool IncludeReadOnlyFiles() const { return (searchAttributes_ & platform::faReadOnly) != 0; }
    void SetIncludeReadOnlyFiles(bool value) { SetSearchBit(platform::faReadOnly, value); }
    bool IncludeArchiveFiles() const { return (searchAttributes_ & platform::faArchive) != 0; }
    void SetIncludeArchiveFiles(bool value) { SetSearchBit(platform::faArchive, value); }
    uint32_t SearchAttributes() const { return searchAttributes_; }

    // ---- Events (in the order a run fires them) -----------------------------------------
    std::function<void(TZipWriter& Sender, const std::string& FName)> OnRecursingFile;
    std::function<void(TZipWriter& Sender, const std::string& FName)> OnNoSuchFile;
    // An item that is neither a regular file nor a folder - a named pipe, socket or device, or a
    // symbolic link whose target does not exist - is passed over and never opened; Reason names
    // its kind. (A folder that cannot be listed is
    // reported through OnSkippingFile with srFileOpenError and a trailing delimiter.)
    std::function<void(TZipWriter& Sender, const std::string& FName, const std::string& Reason)>
        OnSourceSkipped;
    // EndCentralRecord is passed as null and a value put there is not used.
    std::function<void(TZipWriter& Sender, int NumFiles, uint64_t TotalBytes,
                       TEndCentral*& EndCentralRecord, bool& StopNow)>
        OnStartZipInfo;
    std::function<void(TZipWriter& Sender, TUpdateAction UDAction, int FileIndex)> OnUpdate;
    std::function<void(TZipWriter& Sender, const std::string& FName, TZipHeaderInfo& ZipHeader,
                       bool& Skip)>
        OnStartZip;
    std::function<void(TZipWriter& Sender, const std::string& FName, uint32_t UncompressedSize,
                       uint32_t CompressedSize, uint32_t CurrentZipSize)>
        OnEndZip;
    // Each file the archive holds after this run: one whose data went in (Identity: the file as
    // it was opened, its size the bytes read) and one an update kept because its entry matches
    // the file (Identity: as listed).
    std::function<void(TZipWriter& Sender, const std::string& FName,
                       const TArchivedIdentity& Identity)>
        OnFileArchived;
    std::function<void(TZipWriter& Sender, const std::string& FName, bool& Skip)> OnDisposeFile;
    std::function<void(TZipWriter& Sender, int FileCount)> OnZipComplete;
    // Replaces the built-in traditional encryption of each data block when assigned (AES
    // entries are always encrypted by the engine).
    std::function<void(TZipWriter& Sender, uint8_t* Buffer, size_t Length,
                       const std::string& Password)>
        OnEncrypt;

    // ---- Operations ---------------------------------------------------------------------
    // Turns FilesList into entries of ZipName; returns the number of files compressed in this
    // run. FilesList is always empty afterwards.
    int Zip();

    // File selection alone: the files Zip would take from FilesList now (no folders), with the
    // events of selection, for a program other than this writer to archive. FilesList stays.
    std::vector<TSelectedFile> Select();

    // Seeds the random source of encryption headers (tests compare encrypted output this way).
    void SeedRandom(uint32_t seed) { random_.seed(seed); }
    // Replaces the system's random source of AES salts when assigned (tests compare archives
    // written in different ways this way; a real archive never has predictable salts).
    std::function<void(uint8_t* Salt, size_t Size)> OnAesSalt;

  protected:
    // Entries kept by an update are written with the extra fields they had.
    bool CarriesExtras() const override { return true; }

  private:
    // One file or folder entry chosen by file selection.
    struct Candidate {
        std::string path;  // full path; folder entries end in the delimiter
        uint64_t size = 0;
        int64_t mtime = 0;
        int32_t mtimeNs = 0;
        uint32_t attributes = 0;  // what the listing found: attribute bits and mode
        uint32_t mode = 0;
        bool isFolder = false;
        bool done = false;           // matched in the update pass
        TArchivedIdentity identity;  // as listed
    };

    // State of one run of Zip.
    struct Run;
    // An entry announced and waiting for its turn to be written.
    struct PendingEntry;

    void SetSearchBit(uint32_t bit, bool value);
    TStoredNameOptions NameOptions() const;

    // File selection.
    TFileFilter SelectionFilter() const;
    void SelectFiles(Run& run);
    void SelectPattern(Run& run, const std::string& pattern);
    // Takes the file or reports why the run's filter leaves it out.
    void Offer(Run& run, const std::string& path, const platform::FileInfo* info);
    // Reports an item that is neither a regular file nor a folder, or a dangling link; true when
    // `info` is one.
    bool PassOverSpecial(const std::string& path, const platform::FileInfo& info);

    // Writing.
    void LoadOldDirectory();
    void WriteArchive(Run& run);
    void UpdatePass(Run& run);
    void KeepEntry(Run& run, const TZipHeaderInfo& old);
    // Whether an old entry is encrypted the way this run encrypts (by kind: the password it
    // was encrypted with is not known). One that is not is stored again from its file, so that
    // turning encryption on leaves no unchanged file in clear.
    bool EncryptedAsAsked(const TZipHeaderInfo& entry) const;
    // Everything of storing one file before its data: the checks, OnStartZip, the method. False
    // when the file is left out.
    bool PrepareStore(Run& run, Candidate& candidate, PendingEntry& entry);
    bool OpenSource(Run& run, TLFNFileStream& source, const std::string& path);
    std::shared_ptr<const platform::FolderHandle> SourceFolder(Run& run, const std::string& path,
                                                               size_t cut);
    // `mayWriteQueued`: when the process is out of file descriptors, the queued entries may be
    // written out first to give theirs back (not while one of them is being written).
    std::unique_ptr<TLFNFileStream> OpenForStore(Run& run, const std::string& path,
                                                 TZipHeaderInfo& record, bool mayWriteQueued);
    bool OpenAfterWorker(Run& run, PendingEntry& entry);
    void WriteStore(Run& run, PendingEntry& entry);
    enum class TProduced { Done, SourceChanged, NeedsZip64 };
    // `partial`: the file shrank while it was read, so the entry holds less than the file had.
    TProduced ProduceData(Run& run, PendingEntry& entry, TZipHeaderInfo& record,
                          const std::string& path, TLFNFileStream& source, uint64_t sizeAtOpen,
                          bool& partial);
    void WriteProduced(Run& run, PendingEntry& entry);
    // False (and the file named) when fewer bytes were read than the file had when opened.
    bool ApplyResult(TZipHeaderInfo& record, const TEntryDataResult& result,
                     const std::string& path, uint64_t sizeAtOpen);
    // `aes`: the entry's drawn salt, used by the first encryption (null: none drawn).
    TEntryDataSettings DataSettings(const TZipHeaderInfo& record, Run& run, TAesSeal* aes);
    // Fills an AES salt from the system's random source (or OnAesSalt).
    void DrawAesSalt(uint8_t* salt, size_t size);
    // The worker's step that encrypts an AES entry's data where it was made.
    std::function<void(TByteBuffer& data)> AesSealStep(const std::shared_ptr<TAesSeal>& aes);

    // The queue of entries between announcement and writing (compressed ahead meanwhile).
    void QueueStore(Run& run, Candidate& candidate);
    void QueueKeep(Run& run, const TZipHeaderInfo& old);
    void WriteOldest(Run& run);
    void WriteAllQueued(Run& run);
    // Whether an entry (written or queued) already has this name; waits for the queue when a
    // queued one might.
    bool NameTaken(Run& run, const TZipHeaderInfo& record);
    // `partial`: the entry holds less than the file, which is then never disposed of.
    void AddStored(Run& run, const TZipHeaderPtr& record, const Candidate& candidate,
                   bool partial = false);
    void ReportArchived(PendingEntry& entry);
    void FireSkipping(TSkipReason reason, const std::string& name);
    void AfterBlockWritten();

    bool storePaths_ = false;
    bool relativePaths_ = false;
    bool storeVolumes_ = false;
    uint32_t searchAttributes_ = 0x3F;
    std::mt19937 random_;
    TEntryDataProducer producer_;
};

}  // namespace tarvelo::zip
