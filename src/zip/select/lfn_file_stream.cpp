// The buffered file stream over the system's file handle.
#include "zip/select/lfn_file_stream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "zip/format/zip_exceptions.h"

namespace tarvelo::zip {

// Puts one buffer, holding either bytes read ahead or writes still pending, between the callers
// and the system's file handle. position_ is the caller's place in the file; the handle's own
// offset is ahead of it by unread bytes or behind it by pending ones, and a change of direction
// settles that difference first. Buffered writes and large direct ones both reach the handle
// through WriteRaw, which also paces write-back and background syncs. Flush and Close report what
// failed late, while Abandon drops what is pending.
TLFNFileStream::TLFNFileStream(size_t bufferSize) : bufferSize_(bufferSize == 0 ? 1 : bufferSize) {}

unsigned char* TLFNFileStream::Buffer() {
    if (buffer_.empty())
        buffer_.resize(bufferSize_);
    return buffer_.data();
}

// Pending writes are dropped here, because a destructor must not raise; a writer calls Close or
// Flush to get them into the file.
TLFNFileStream::~TLFNFileStream() {
    Abandon();
}

bool TLFNFileStream::Open(const std::string& path, Mode mode) {
    Abandon();
    platform::FileHandle::Mode how = platform::FileHandle::Mode::Read;
    switch (mode) {
        case Mode::Read:
            how = platform::FileHandle::Mode::Read;
            break;
        case Mode::Create:
            how = platform::FileHandle::Mode::Create;
            break;
        case Mode::ReadWrite:
            how = platform::FileHandle::Mode::ReadWrite;
            break;
    }
    if (!file_.Open(path, how))
        return false;
    StartAt(path);
    return true;
}

void TLFNFileStream::StartAt(const std::string& path) {
    path_ = path;
    position_ = 0;
    readPos_ = readEnd_ = writeLen_ = 0;
    failed_ = false;
}

bool TLFNFileStream::OpenReadIn(const platform::FolderHandle* folder, const std::string& name,
                                const std::string& path) {
    Abandon();
    if (folder == nullptr || !folder->IsOpen() ||
        !file_.OpenIn(*folder, name, platform::FileHandle::Mode::Read)) {
        return Open(path, Mode::Read);
    }
    StartAt(path);
    return true;
}

size_t TLFNFileStream::Read(void* data, size_t size) {
    if (!file_.IsOpen() || size == 0)
        return 0;
    // Pending writes must reach the file before the read, or the handle would read from an offset
    // behind position_. This means a read can raise ENotEnoughRoom.
    FlushWriteBuffer();
    auto* out = static_cast<unsigned char*>(data);
    size_t done = 0;
    while (done < size) {
        if (readPos_ < readEnd_) {
            size_t n = std::min(size - done, readEnd_ - readPos_);
            std::memcpy(out + done, Buffer() + readPos_, n);
            readPos_ += n;
            done += n;
            continue;
        }
        // Large reads bypass the buffer.
        bool direct = size - done >= bufferSize_;
        // With a buffer of 8,192 bytes, 1,000 of them unread, a request for 10,000 copies the
        // 1,000 and reads the other 9,000 straight into the caller's memory. A remainder of 100
        // would fill the buffer instead and be copied on the next pass.
        unsigned char* target = direct ? out + done : Buffer();
        size_t want = direct ? size - done : bufferSize_;
        const int64_t n = file_.Read(target, want);
        if (n < 0)
            failed_ = true;
        if (n <= 0)
            break;
        if (direct) {
            done += static_cast<size_t>(n);
        } else {
            readPos_ = 0;
            readEnd_ = static_cast<size_t>(n);
        }
    }
    position_ += done;
    return done;
}

size_t TLFNFileStream::ReadOnce(void* data, size_t size) {
    // Buffered bytes in either direction mean that the handle's offset is not position_, so Read
    // settles them; only with an empty buffer may the handle be read directly.
    if (readPos_ < readEnd_ || writeLen_ > 0)
        return Read(data, size);
    if (!file_.IsOpen() || size == 0)
        return 0;
    const int64_t n = file_.Read(data, size);
    if (n < 0) {
        failed_ = true;
        return 0;
    }
    position_ += static_cast<uint64_t>(n);
    return static_cast<size_t>(n);
}

void TLFNFileStream::WriteRaw(const void* data, size_t size) {
    if (!file_.WriteAll(data, size)) {
        failed_ = true;
        throw ENotEnoughRoom();
    }
    // The sum is made only when an interval is set. With an interval of 1,000,000, two writes of
    // 600,000 trigger on the second, and the 200,000 beyond it are not carried over.
    if (writeBehind_ != 0 && (writtenSinceWriteBack_ += size) >= writeBehind_) {
        writtenSinceWriteBack_ = 0;
        file_.StartWriteBack();
    }
    if (syncEvery_ != 0 && (writtenSinceSync_ += size) >= syncEvery_) {
        writtenSinceSync_ = 0;
        // syncer_ exists whenever syncEvery_ is nonzero, since WriteBehind sets both.
        syncer_->Start(file_);
    }
}

void TLFNFileStream::WriteBehind(uint64_t startEvery, uint64_t syncEvery) {
    writeBehind_ = startEvery;
    syncEvery_ = syncEvery;
    if (syncEvery_ != 0 && syncer_ == nullptr)
        syncer_ = std::make_unique<TBackgroundSync>();
}

void TLFNFileStream::StopBackgroundSync() {
    if (syncer_ != nullptr)
        syncer_->Abandon();
    writtenSinceSync_ = 0;
}

void TLFNFileStream::FlushWriteBuffer() {
    if (writeLen_ == 0)
        return;
    size_t len = writeLen_;
    // Cleared before the write, so that after a failure a later flush does not write the same
    // bytes again.
    writeLen_ = 0;
    WriteRaw(Buffer(), len);
}

void TLFNFileStream::DropReadBuffer() {
    // After a fill of 8,192 bytes of which 100 were read, the handle stands 8,092 bytes too far;
    // without the seek, a write would land there.
    if (readPos_ < readEnd_) {
        // The OS position is ahead of ours by the unread bytes.
        file_.Seek(position_);
    }
    readPos_ = readEnd_ = 0;
}

void TLFNFileStream::Write(const void* data, size_t size) {
    if (!file_.IsOpen())
        throw ENotEnoughRoom();
    DropReadBuffer();
    if (writeLen_ + size <= bufferSize_) {
        std::memcpy(Buffer() + writeLen_, data, size);
        writeLen_ += size;
    } else {
        // Earlier pending bytes go out first to keep the file in order, also when the new piece is
        // large enough to bypass the buffer.
        FlushWriteBuffer();
        if (size >= bufferSize_) {
            WriteRaw(data, size);
        } else {
            std::memcpy(Buffer(), data, size);
            writeLen_ = size;
        }
    }
    position_ += size;
}

void TLFNFileStream::Seek(uint64_t position) {
    if (!file_.IsOpen())
        return;
    FlushWriteBuffer();
    readPos_ = readEnd_ = 0;
    file_.Seek(position);
    position_ = position;
}

uint64_t TLFNFileStream::Size() {
    if (!file_.IsOpen())
        return 0;
    // Without this, bytes still pending past the end of the file would be missing from the size.
    FlushWriteBuffer();
    const int64_t size = file_.Size();
    return size < 0 ? 0 : static_cast<uint64_t>(size);
}

int64_t TLFNFileStream::ModificationTime() const {
    return file_.ModificationTime();
}

void TLFNFileStream::Flush(bool toDisk) {
    if (!file_.IsOpen())
        return;
    FlushWriteBuffer();
    if (!toDisk)
        return;
    // A sync on the way that failed took the system's only report of the failure with it.
    if (syncer_ != nullptr && syncer_->Wait() != 0) {
        failed_ = true;
        throw ENotEnoughRoom();
    }
    // EINVAL: a file of a kind that cannot be synced, nothing to put on disk.
    if (!file_.Sync() && errno != EINVAL) {
        failed_ = true;
        throw ENotEnoughRoom();
    }
}

void TLFNFileStream::Close(bool sync) {
    if (!file_.IsOpen())
        return;
    try {
        Flush(sync);
    } catch (...) {
        // Closes the file before the error goes on, so the caller never has to close it after a
        // failure.
        Abandon();
        throw;
    }
    StopBackgroundSync();
    if (!file_.Close())
        throw ENotEnoughRoom();
}

void TLFNFileStream::Abandon() {
    StopBackgroundSync();
    file_.Close();
    readPos_ = readEnd_ = writeLen_ = 0;
}

}  // namespace tarvelo::zip
