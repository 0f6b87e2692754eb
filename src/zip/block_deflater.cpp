// Whole-buffer deflate with libdeflate, and flush-joined blocks with libdeflate or zlib.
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
    if (inflaterReady_)
        inflateEnd(&inflater_);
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
    if (WholeBufferLevel(level) && size > 0) {
        CompressWhole(data, size, level, out);
        if (last || EndWithSyncMarker(out, size))
            return;
    }
    CompressBlockZlib(dict, dictSize, data, size, last, level, out);
}

// A complete stream ends with a block marked final, and its last byte is padded with zero bits.
// zlib's inflate, stopping at every block boundary (Z_BLOCK), tells the bit where the last block
// begins and the bit where the stream ends. Clearing the final mark and appending an empty
// stored block (three zero header bits, padding, LEN 0000, NLEN FFFF) gives exactly what a sync
// flush would have ended with, so the next piece can follow on the next byte.
bool TBlockDeflater::EndWithSyncMarker(TByteBuffer& out, size_t inputSize) {
    if (!inflaterReady_) {
        inflater_ = z_stream{};
        if (inflateInit2(&inflater_, -15) != Z_OK)
            return false;
        inflaterReady_ = true;
    } else if (inflateReset(&inflater_) != Z_OK) {
        return false;
    }
    scratch_.Resize(std::max<size_t>(inputSize, 1));
    inflater_.next_in = out.data();
    inflater_.avail_in = static_cast<uInt>(out.size());
    inflater_.next_out = scratch_.data();
    inflater_.avail_out = static_cast<uInt>(scratch_.size());
    // At a block boundary data_type has 128 set, 64 when the block just ended was the final one,
    // and in its low bits the bits of the last byte read that are not used yet.
    uint64_t lastHeaderBit = 0;
    uint64_t endBit = 0;
    for (;;) {
        const int rc = inflate(&inflater_, Z_BLOCK);
        if (rc == Z_STREAM_END)
            break;
        if (rc != Z_OK)
            return false;  // damaged, or more output than the block's size (no progress)
        if ((inflater_.data_type & 128) != 0) {
            const uint64_t bit = uint64_t{inflater_.total_in} * 8 - (inflater_.data_type & 63);
            if ((inflater_.data_type & 64) == 0) {
                lastHeaderBit = bit;
            } else {
                endBit = bit;
            }
        }
    }
    if (inflater_.total_out != inputSize || inflater_.avail_in != 0 || endBit == 0 ||
        (endBit + 7) / 8 != out.size()) {
        return false;
    }
    uint8_t& header = out.data()[lastHeaderBit / 8];
    const uint8_t finalMark = static_cast<uint8_t>(1u << (lastHeaderBit % 8));
    const unsigned usedInLastByte = static_cast<unsigned>(endBit % 8);
    if ((header & finalMark) == 0 ||
        (usedInLastByte != 0 && (out.data()[out.size() - 1] >> usedInLastByte) != 0)) {
        return false;
    }
    header = static_cast<uint8_t>(header & ~finalMark);
    // The stored block's three header bits fit after the stream's last bit in its byte, or
    // take a byte of their own.
    const bool headerFits = usedInLastByte != 0 && usedInLastByte <= 5;
    size_t at = out.size();
    out.Resize(at + (headerFits ? 4 : 5));
    if (!headerFits)
        out.data()[at++] = 0x00;
    out.data()[at++] = 0x00;
    out.data()[at++] = 0x00;
    out.data()[at++] = 0xFF;
    out.data()[at++] = 0xFF;
    return true;
}

void TBlockDeflater::CompressBlockZlib(const uint8_t* dict, size_t dictSize, const uint8_t* data,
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
