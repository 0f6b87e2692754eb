// TZipReader::TestArchive: the unzip pipeline with every entry selected and the output dropped.
#include "zip/format/zip_exceptions.h"
#include "zip/read/unzip_pipeline.h"
#include "zip/read/zip_reader.h"

namespace tarvelo::zip {

namespace {

class TTestTarget : public TUnzipTarget {
  public:
    bool Folder(const TZipHeaderInfo&, int) override { return true; }
    bool OutputPath(const TZipHeaderInfo&, int, std::string& path) override {
        path.clear();
        return true;
    }
    bool Open(const TZipHeaderInfo&, int, const std::string&) override { return true; }
    void Write(const uint8_t*, size_t) override {}
    bool Commit(const TZipHeaderInfo&, int) override { return true; }
    void Rewind() override {}
    void Discard() override {}
    // Nothing is decoded; the CRC check then fails the entry.
    bool UnknownMethod(const TZipHeaderInfo&) override { return true; }
    bool NeedsData() const override { return false; }
};

}  // namespace

bool TZipReader::TestArchive() {
    BusyGuard busy(*this);
    ClearCancel();
    // Testing is an extraction of everything into nowhere; the caller's settings come back.
    struct Saved {
        TZipReader& r;
        bool doAll = r.DoAll;
        bool recreateDirs = r.RecreateDirs;
        std::string destDir = r.DestDir();
        ~Saved() {
            r.DoAll = doAll;
            r.RecreateDirs = recreateDirs;
            r.SetDestDir(destDir);
            if (!r.KeepZipOpen)
                r.CloseArchive();
        }
    } saved{*this};
    DoAll = true;
    RecreateDirs = true;
    SetDestDir("");

    // A large directory takes a while to read: the workers check its first entries meanwhile.
    std::unique_ptr<TEarlyTest> early;
    if (!DirectoryIsCurrent()) {
        RecordLoaded offer;
        if (ThreadCount() > 1 && OpenArchive()) {
            early = std::make_unique<TEarlyTest>(ThreadCount(), archive_->Handle(), Password);
            offer = [&early](const TZipHeaderPtr& record) { early->Offer(record); };
        }
        LoadDirectoryNow(offer);
        if (early)
            early->Flush();
    }
    if (EntryCount() == 0)
        return false;
    if (!OpenArchive())
        throw EZipEngineException("Cannot open archive " + ZipName());
    TTestTarget target;
    TUnzipContext context = MakeUnzipContext(
        *this, *archive_, directory_.Shared(), SortedView(), [this] { ProcessMessages(); },
        [](uint64_t done, uint64_t whole) { return Percent(done, whole); });
    context.threads = ThreadCount();
    context.archiveFd = archive_->Handle();
    int processed = TUnzipPipeline(std::move(context), target, std::move(early)).Run();
    // Entries found only through their local headers do not make a damaged directory whole.
    return processed >= EntryCount() && !DirectoryDamaged();
}

}  // namespace tarvelo::zip
