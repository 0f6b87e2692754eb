// TZipReader: the reading half of the ZIP engine and the base of TZipWriter; owns the archive
// name, the loaded central directory, the end record and the properties both sides share.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "zip/format/end_central.h"
#include "zip/format/sorted_zip.h"
#include "zip/format/zip_header_info.h"
#include "zip/format/zip_types.h"
#include "zip/read/directory_loader.h"
#include "zip/select/lfn_file_stream.h"

namespace tarvelo::zip {

class TZipReader {
  public:
    TZipReader();
    virtual ~TZipReader();
    TZipReader(const TZipReader&) = delete;
    TZipReader& operator=(const TZipReader&) = delete;

    // ---- Published properties -----------------------------------------------------------
    const std::string& ZipName() const { return zipName_; }
    // A name that differs other than in letter case drops the loaded directory and the end
    // record (with any ArchiveComment set so far) and closes the archive file.
    void SetZipName(const std::string& name);

    const std::string& DestDir() const { return destDir_; }
    void SetDestDir(const std::string& folder);  // stored without a trailing delimiter

    const std::string& RootDir() const { return rootDir_; }
    // Stores the folder with a trailing delimiter (empty clears it) and makes RelativePathList
    // hold exactly that folder.
    void SetRootDir(const std::string& folder);

    std::vector<std::string> RelativePathList;

    TZipSortMode SortMode() const { return sortMode_; }
    void SetSortMode(TZipSortMode mode);

    bool RecreateDirs = false;
    TUZOverwriteMode OverwriteMode = TUZOverwriteMode::Prompt;
    std::vector<std::string> FilesList;
    bool DoAll = false;
    TIncompleteZipMode IncompleteZipMode = TIncompleteZipMode::izAssumeMulti;
    bool KeepZipOpen = false;
    bool DoProcessMessages = true;
    bool RetainAttributes = true;
    bool ReplaceReadOnly = false;
    bool FlushFilesOnClose = false;
    TOEMConvert OEMConvert = TOEMConvert::oemAlways;

    // Threads that compress, test and extract (0 or less: one per core). An archive's bytes and
    // the events of a test or an extraction never depend on it.
    int CompressionThreads = 0;

    // Public, unpublished.
    std::string Password;  // empty: no encryption

    // ---- Events ---------------------------------------------------------------------------
    std::function<void(TZipReader& Sender, int NumFiles, uint64_t TotalBytes, bool& StopNow)>
        OnStartUnZipInfo;
    std::function<void(TZipReader& Sender, int Percent)> OnFilePercentDone;
    std::function<void(TZipReader& Sender, int Percent)> OnTotalPercentDone;
    std::function<void(TZipReader& Sender, int FileIndex, std::string& FName, bool& Skip)>
        OnStartUnZip;
    std::function<void(TZipReader& Sender, int FileIndex, const std::string& FName)> OnEndUnZip;
    std::function<void(TZipReader& Sender, bool& OverWriteIt, int FileIndex, std::string& FName)>
        OnPromptForOverwrite;
    std::function<void(TZipReader& Sender, TSkipReason Reason, const std::string& FName,
                       int FileIndex, bool& Retry)>
        OnSkippingFile;
    std::function<void(TZipReader& Sender, int FileIndex, std::string& NewPassword)> OnBadPassword;
    std::function<void(TZipReader& Sender, uint32_t CalcCRC, uint32_t StoredCRC, int FileIndex)>
        OnBadCRC;
    // An entry that cannot be decoded (damaged or truncated data, more bytes than recorded,
    // sizes unknown, no local header) fails for Reason; the operation goes on with the next.
    std::function<void(TZipReader& Sender, int FileIndex, const std::string& Reason)> OnEntryError;
    // A temporary file an extraction killed half-way left in a folder this one writes into,
    // removed before the first file is written there.
    std::function<void(TZipReader& Sender, const std::string& Path)> OnLeftoverRemoved;
    std::function<void(TZipReader& Sender, TIncompleteZipMode& IncompleteMode)> OnInCompleteZip;
    std::function<void(TZipReader& Sender, int FileCount)> OnUnZipComplete;
    // Replaces the built-in decryption of each data block of a traditionally encrypted entry
    // when assigned (the encryption header is still checked against Password); AES entries are
    // always decrypted by the engine.
    std::function<void(TZipReader& Sender, uint8_t* Buffer, size_t Length,
                       const std::string& Password)>
        OnDecrypt;
    // Called instead of a message box; Return is the answer (an IDxxx value).
    std::function<void(TZipReader& Sender, int MessageID, const std::string& Msg1,
                       const std::string& Msg2, int Flags, int& Return)>
        OnHandleMessage;

    // ---- Operations -----------------------------------------------------------------------
    // Reads the central directory of ZipName unless the loaded one is current (same file time).
    // An EIncompleteZip is swallowed when OnInCompleteZip is not assigned.
    void LoadDirectory();
    // Number of entries in the loaded directory (0 when none is loaded).
    int EntryCount() const { return static_cast<int>(directory_.size()); }

    // Tests every entry without writing anything (reading side, zip_tester.cpp).
    bool TestArchive();
    // Extracts the selected entries; returns how many succeeded (reading side, zip_extractor.cpp).
    int UnZip();

    // Asks the running operation to stop at its next check (any thread may call it).
    void CancelZip() { cancelRequested_ = true; }
    bool EngineBusy() const { return busy_; }

    // The archive comment; reading it loads the directory's comment when one is loaded.
    std::string ArchiveComment() const { return endCentral_.Comment(); }
    // Assigning a different text (as C strings) marks the end record modified.
    void SetArchiveComment(const std::string& comment) { endCentral_.SetComment(comment); }

    // Entries in SortMode order; an index outside 0..EntryCount()-1 raises EListError.
    const TZipHeaderInfo& Entry(int index) const;
    std::string EntryName(int index) const { return Entry(index).FullName(); }
    int64_t EntryTime(int index) const;  // Unix time of the entry's local MS-DOS time
    std::string EntryComment(int index) const { return Entry(index).FileComment(); }

    // The loaded directory was rebuilt from local headers because the archive's own could not
    // be read: entries may be missing, so a test fails (not so when izAssumeBad asked for it).
    bool DirectoryDamaged() const { return directoryDamaged_; }
    // Bytes put before the archive (a self-extractor's stub) that its offsets do not count;
    // negative when bytes are missing. 0 for a regular archive.
    int64_t OffsetShift() const { return offsetShift_; }

    // The loaded directory in archive order, and the end record.
    const TSortedZip& Directory() const { return directory_; }
    const TEndCentral& EndCentral() const { return endCentral_; }

  protected:
    // Opens ZipName for reading unless open; false when it cannot be opened.
    bool OpenArchive();
    void CloseArchive();
    TLFNFileStream& ArchiveStream() { return *archive_; }

    // Whether loaded records keep the extra fields an update carries over: only a writer writes
    // them again.
    virtual bool CarriesExtras() const { return false; }
    // Loads without the current-file shortcut and without swallowing EIncompleteZip. `loaded`
    // sees each record read from the central directory.
    void LoadDirectoryNow(const RecordLoaded& loaded = nullptr);
    // The loaded directory belongs to ZipName as it is now on disk.
    bool DirectoryIsCurrent() const;
    // Remembers ZipName's current file stamp as the loaded one.
    void RememberArchiveStamp();
    void DropDirectory();
    // Replaces the loaded directory and end record (after a successful Zip).
    void SetDirectory(TSortedZip directory, const TEndCentral& end);
    void RebuildSortedView();
    // The entries in SortMode order.
    const std::vector<TZipHeaderPtr>& SortedView() const {
        return sortMode_ == TZipSortMode::ByNone ? directory_.Items() : sortedView_;
    }

    // A pending cancel request: cleared, then EUserCanceled "User Aborted Operation".
    void CheckCancel();
    // Cancel check at the places that pump messages (only while DoProcessMessages).
    void ProcessMessages() {
        if (DoProcessMessages)
            CheckCancel();
    }
    void ClearCancel() { cancelRequested_ = false; }

    // Sends a message through OnHandleMessage; without a handler returns `defaultReturn`.
    int HandleMessage(int messageId, const std::string& msg1, const std::string& msg2, int flags,
                      int defaultReturn);

    // The threads CompressionThreads asks for.
    int ThreadCount() const;

    // Percentage rule of the progress events: done*100/whole rounded, at most 100, 0 for 0.
    static int Percent(uint64_t done, uint64_t whole);

    // Marks the engine busy for the lifetime of the guard.
    class BusyGuard {
      public:
        explicit BusyGuard(TZipReader& r) : r_(r) { r_.busy_ = true; }
        ~BusyGuard() { r_.busy_ = false; }
        BusyGuard(const BusyGuard&) = delete;
        BusyGuard& operator=(const BusyGuard&) = delete;

      private:
        TZipReader& r_;
    };

    std::unique_ptr<TLFNFileStream> archive_;
    TSortedZip directory_;                   // archive order
    std::vector<TZipHeaderPtr> sortedView_;  // sorted modes only
    TEndCentral endCentral_;
    bool directoryLoaded_ = false;
    bool directoryDamaged_ = false;
    int64_t offsetShift_ = 0;
    int64_t loadedStampTime_ = 0;  // ns since epoch of the archive file when loaded
    uint64_t loadedStampSize_ = 0;
    std::atomic<bool> cancelRequested_{false};
    bool busy_ = false;

  private:
    std::string zipName_;
    std::string destDir_;
    std::string rootDir_;
    TZipSortMode sortMode_ = TZipSortMode::ByNone;
};

}  // namespace tarvelo::zip
