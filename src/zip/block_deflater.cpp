// Whole-buffer deflate with libdeflate and flush-joined blocks with zlib.
#include "zip/block_deflater.h"

#include <libdeflate.h>

#include <algorithm>

#include "zip/zip_exceptions.h"

namespace tarvelo::zip {

TBlockDeflater::~TBlockDeflater() {
    if (whole_ != nullptr)
        libdeflate_free_compressor(whole_);
    if (zsReady_)
        deflateEnd(&zs_);
}

void TBlockDeflater::CompressWhole(const uint8_t* data, size_t size, int level, TByteBuffer& out) {
    if (whole_ == nullptr || wholeLevel_ != level) {
        if (whole_ != nullptr)
            libdeflate_free_compressor(whole_);
        whole_ = libdeflate_alloc_compressor(level);
        wholeLevel_ = level;
        if (whole_ == nullptr)
            throw EZCompressionError();
    }
    if (size == 0) {
        // The shortest stream (an empty final block), as zlib writes it.
        out.Resize(2);
        out.data()[0] = 0x03;
        out.data()[1] = 0x00;
        return;
    }
    out.Resize(libdeflate_deflate_compress_bound(whole_, size));
    size_t n = libdeflate_deflate_compress(whole_, data, size, out.data(), out.size());
    if (n == 0)
        throw EZCompressionError();
    out.Resize(n);
}

void TBlockDeflater::CompressBlock(const uint8_t* dict, size_t dictSize, const uint8_t* data,
                                   size_t size, bool last, int level, TByteBuffer& out) {
    if (zsReady_ && zsLevel_ != level) {
        deflateEnd(&zs_);
        zsReady_ = false;
    }
    if (!zsReady_) {
        zs_ = z_stream{};
        if (deflateInit2(&zs_, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            throw EZCompressionError();
        zsReady_ = true;
        zsLevel_ = level;
    } else if (deflateReset(&zs_) != Z_OK) {
        throw EZCompressionError();
    }
    if (dictSize > 0) {
        dictSize = std::min(dictSize, kDeflateWindow);
        if (deflateSetDictionary(&zs_, dict, static_cast<uInt>(dictSize)) != Z_OK)
            throw EZCompressionError();
    }
    // Room for the worst case plus the flush marker; grown if zlib still asks for more.
    out.Resize(deflateBound(&zs_, static_cast<uLong>(size)) + 64);
    zs_.next_in = const_cast<uint8_t*>(data);
    zs_.avail_in = static_cast<uInt>(size);
    size_t produced = 0;
    const int flush = last ? Z_FINISH : Z_SYNC_FLUSH;
    for (;;) {
        zs_.next_out = out.data() + produced;
        zs_.avail_out = static_cast<uInt>(out.size() - produced);
        int rc = deflate(&zs_, flush);
        if (rc < 0 && rc != Z_BUF_ERROR)
            throw EZCompressionError();
        produced = out.size() - zs_.avail_out;
        bool done = last ? rc == Z_STREAM_END : (zs_.avail_in == 0 && zs_.avail_out > 0);
        if (done)
            break;
        out.Resize(out.size() * 2);
    }
    out.Resize(produced);
}

}  // namespace tarvelo::zip
