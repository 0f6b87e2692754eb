// The buffered file stream over a POSIX file descriptor.
#include "zip/lfn_file_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/platform.h"
#include "zip/zip_exceptions.h"

namespace tarvelo::zip {

bool TZipStream::ReadFully(void* data, size_t size) {
    auto* p = static_cast<unsigned char*>(data);
    while (size > 0) {
        size_t n = Read(p, size);
        if (n == 0)
            return false;
        p += n;
        size -= n;
    }
    return true;
}

TLFNFileStream::TLFNFileStream(size_t bufferSize) : buffer_(bufferSize) {}

// Bytes still waiting in the write buffer are dropped here; a writer has to call Close to keep
// them and to learn of a failure.
TLFNFileStream::~TLFNFileStream() {
    Abandon();
}

bool TLFNFileStream::Open(const std::string& path, Mode mode) {
    Abandon();
    int flags = O_CLOEXEC;
    switch (mode) {
        case Mode::Read:
            // Never wait for a writer: a named pipe put where a file was must not block.
            flags |= O_RDONLY | O_NONBLOCK;
            break;
        case Mode::Create:
            flags |= O_RDWR | O_CREAT | O_TRUNC;
            break;
        case Mode::ReadWrite:
            flags |= O_RDWR;
            break;
    }
    int fd;
    do {
        fd = platform::OpenPath(path, flags, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return false;
    struct stat st {};
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        errno = EISDIR;
        return false;
    }
    if (mode == Mode::Read && !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = EINVAL;  // only regular files are read: a pipe or device may never end
        return false;
    }
    fd_ = fd;
    path_ = path;
    position_ = 0;
    readPos_ = readEnd_ = writeLen_ = 0;
    failed_ = false;
    return true;
}

size_t TLFNFileStream::Read(void* data, size_t size) {
    if (fd_ < 0 || size == 0)
        return 0;
    FlushWriteBuffer();
    auto* out = static_cast<unsigned char*>(data);
    size_t done = 0;
    while (done < size) {
        if (readPos_ < readEnd_) {
            size_t n = std::min(size - done, readEnd_ - readPos_);
            std::memcpy(out + done, buffer_.data() + readPos_, n);
            readPos_ += n;
            done += n;
            continue;
        }
        // Large reads bypass the buffer.
        bool direct = size - done >= buffer_.size();
        unsigned char* target = direct ? out + done : buffer_.data();
        size_t want = direct ? size - done : buffer_.size();
        ssize_t n;
        do {
            n = ::read(fd_, target, want);
        } while (n < 0 && errno == EINTR);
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

void TLFNFileStream::WriteRaw(const void* data, size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    while (size > 0) {
        ssize_t n = ::write(fd_, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            failed_ = true;
            throw ENotEnoughRoom();
        }
        p += n;
        size -= static_cast<size_t>(n);
    }
}

void TLFNFileStream::FlushWriteBuffer() {
    if (writeLen_ == 0)
        return;
    size_t len = writeLen_;
    writeLen_ = 0;
    WriteRaw(buffer_.data(), len);
}

void TLFNFileStream::DropReadBuffer() {
    if (readPos_ < readEnd_) {
        // The OS position is ahead of ours by the unread bytes.
        ::lseek(fd_, static_cast<off_t>(position_), SEEK_SET);
    }
    readPos_ = readEnd_ = 0;
}

void TLFNFileStream::Write(const void* data, size_t size) {
    if (fd_ < 0)
        throw ENotEnoughRoom();
    DropReadBuffer();
    if (writeLen_ + size <= buffer_.size()) {
        std::memcpy(buffer_.data() + writeLen_, data, size);
        writeLen_ += size;
    } else {
        FlushWriteBuffer();
        if (size >= buffer_.size()) {
            WriteRaw(data, size);
        } else {
            std::memcpy(buffer_.data(), data, size);
            writeLen_ = size;
        }
    }
    position_ += size;
}

void TLFNFileStream::Seek(uint64_t position) {
    if (fd_ < 0)
        return;
    FlushWriteBuffer();
    readPos_ = readEnd_ = 0;
    ::lseek(fd_, static_cast<off_t>(position), SEEK_SET);
    position_ = position;
}

uint64_t TLFNFileStream::Size() {
    if (fd_ < 0)
        return 0;
    FlushWriteBuffer();
    struct stat st {};
    if (fstat(fd_, &st) != 0)
        return 0;
    return static_cast<uint64_t>(st.st_size);
}

int64_t TLFNFileStream::ModificationTime() const {
    struct stat st {};
    if (fd_ < 0 || fstat(fd_, &st) != 0)
        return 0;
    return static_cast<int64_t>(st.st_mtime);
}

void TLFNFileStream::Flush(bool toDisk) {
    if (fd_ < 0)
        return;
    FlushWriteBuffer();
    if (toDisk && ::fsync(fd_) != 0 && errno != EINVAL) {
        failed_ = true;
        throw ENotEnoughRoom();
    }
}

void TLFNFileStream::Close(bool sync) {
    if (fd_ < 0)
        return;
    try {
        Flush(sync);
    } catch (...) {
        Abandon();
        throw;
    }
    int rc = ::close(fd_);
    fd_ = -1;
    if (rc != 0 && errno != EINTR)
        throw ENotEnoughRoom();
}

void TLFNFileStream::Abandon() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    readPos_ = readEnd_ = writeLen_ = 0;
}

}  // namespace tarvelo::zip
