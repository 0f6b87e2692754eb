// Whole-buffer deflate with libdeflate, and flush-joined blocks with libdeflate or zlib.
#include "zip/compress/block_deflater.h"

#include <libdeflate.h>

#include <algorithm>
#include <cstring>

#include "zip/compress/deflate_trace.h"
#include "zip/compress/incompressible.h"
#include "zip/compress/small_deflate.h"
#include "zip/format/zip_exceptions.h"

namespace tarvelo::zip {

TBlockDeflater::~TBlockDeflater() {
    if (whole_ != nullptr)
        libdeflate_free_compressor(whole_);
    if (zsReady_)
        deflateEnd(&zs_);
}

namespace {

// Up to the default level, inputs of a few hundred bytes go to our own small-input deflater:
// libdeflate's setup costs more than their compression, and data that would not deflate is
// stored (the higher levels keep libdeflate's choice for every input).
constexpr int kMostShortcutLevel = 6;

bool TakesShortcuts(int level) {
    return level >= 1 && level <= kMostShortcutLevel;
}

// `size` bytes as stored blocks, the last of them marked final when `final`. Every block begins
// and ends on a byte boundary, so a stream continues on the next byte either way.
void WriteStoredBlocks(const uint8_t* data, size_t size, bool final, TByteBuffer& out) {
    constexpr size_t kMaxStored = 65535;
    const size_t blocks = size == 0 ? 1 : (size + kMaxStored - 1) / kMaxStored;
    out.Resize(size + blocks * 5);
    uint8_t* at = out.data();
    size_t left = size;
    for (size_t b = 0; b < blocks; ++b) {
        const size_t n = std::min(left, kMaxStored);
        const bool last = b + 1 == blocks;
        *at++ = final && last ? 0x01 : 0x00;  // BFINAL, BTYPE 00, padding to the byte
        at[0] = static_cast<uint8_t>(n);
        at[1] = static_cast<uint8_t>(n >> 8);
        at[2] = static_cast<uint8_t>(~n);
        at[3] = static_cast<uint8_t>(~n >> 8);
        at += 4;
        std::memcpy(at, data, n);
        at += n;
        data += n;
        left -= n;
    }
}

}  // namespace

void TBlockDeflater::CompressWhole(const uint8_t* data, size_t size, int level, TByteBuffer& out) {
    if (TakesShortcuts(level) && LooksIncompressible(data, size)) {
        WriteStoredBlocks(data, size, true, out);
        return;
    }
    Deflate(data, size, level, out);
}

void TBlockDeflater::Deflate(const uint8_t* data, size_t size, int level, TByteBuffer& out) {
    if (size > 0 && size <= kSmallDeflateLimit && TakesShortcuts(level)) {
        uint8_t stream[kSmallDeflateBound];
        const size_t n = DeflateSmall(data, size, stream, level >= kSmallOwnCodesLevel);
        out.Resize(n);
        std::memcpy(out.data(), stream, n);
        return;
    }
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
    if (size > 0 && TakesShortcuts(level) && LooksIncompressible(data, size)) {
        WriteStoredBlocks(data, size, last, out);
        return;
    }
    if (WholeBufferLevel(level) && size > 0) {
        Deflate(data, size, level, out);
        if (last || EndWithSyncMarker(out, size))
            return;
    }
    CompressBlockZlib(dict, dictSize, data, size, last, level, out);
}

// A complete stream ends with a block marked final, and its last byte is padded with zero bits.
// Walking its blocks tells the bit where the last block begins and the bit where the stream
// ends. Clearing the final mark and appending an empty stored block (three zero header bits,
// padding, LEN 0000, NLEN FFFF) gives exactly what a sync flush would have ended with, so the
// next piece can follow on the next byte.
bool TBlockDeflater::EndWithSyncMarker(TByteBuffer& out, size_t inputSize) {
    TDeflateTrace trace;
    if (!TraceDeflateBlocks(out.data(), out.size(), inputSize, trace))
        return false;
    const uint64_t lastHeaderBit = trace.lastBlockBit;
    const uint64_t endBit = trace.endBit;
    if (trace.produced != inputSize || endBit == 0 || (endBit + 7) / 8 != out.size())
        return false;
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
