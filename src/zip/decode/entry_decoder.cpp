// Entry data decoding: reading and decrypting the packed bytes, the method dispatch, the size
// limit and the CRC.
#include "zip/decode/entry_decoder.h"

#include <libdeflate.h>

#include <algorithm>

#include "zip/decode/decode_implode.h"
#include "zip/decode/decode_reduce.h"
#include "zip/decode/decode_shrink.h"
#include "zip/decode/stream_inflater.h"
#include "zip/format/zip_exceptions.h"
#include "zip/format/zip_stream.h"

namespace tarvelo::zip {

namespace {
constexpr size_t kBlock = 32768;
// Output in larger pieces: fewer calls, and the sink's per-block work is spread thinner.
constexpr size_t kOutputBlock = 256u << 10;
}  // namespace

// The packed bytes of one entry, read in blocks and decrypted as they are read. An archive that
// ends early is fatal: the entry's recorded data is not there.
class TEntryDecoder::Source : public ByteSource {
  public:
    Source(TZipStream& archive, uint64_t packedSize, const BlockDecrypter& decrypt)
        : archive_(archive), remaining_(packedSize), decrypt_(decrypt) {}

    size_t Read(uint8_t* buffer, size_t capacity) override {
        size_t want = static_cast<size_t>(std::min<uint64_t>({capacity, kBlock, remaining_}));
        if (want == 0)
            return 0;
        size_t got = archive_.Read(buffer, want);
        if (got != want)
            throw EFatalUnzipError();
        if (decrypt_)
            decrypt_(buffer, got);
        remaining_ -= got;
        return got;
    }
    uint64_t remaining() const { return remaining_; }

  private:
    TZipStream& archive_;
    uint64_t remaining_;
    const BlockDecrypter& decrypt_;
};

TEntryDecoder::TEntryDecoder()
    : inflater_(std::make_unique<TStreamInflater>()), input_(kBlock), output_(kOutputBlock) {}

TEntryDecoder::~TEntryDecoder() = default;

bool TEntryDecoder::MethodSupported(uint16_t method) {
    return method <= 6 || method == 8;
}

TEntryDecoder::Result TEntryDecoder::Decode(TZipStream& archive, uint64_t packedSize,
                                            uint16_t method, uint16_t flags, uint64_t size,
                                            const BlockDecrypter& decrypt, const ByteSink& sink) {
    Result result;
    if (!MethodSupported(method)) {
        result.supported = false;
        return result;
    }
    // Every block goes through here: CRC, count, and the recorded size as the limit.
    ByteSink emit = [&](const uint8_t* data, size_t count) {
        uint64_t room = size - result.produced;
        size_t take = static_cast<size_t>(std::min<uint64_t>(count, room));
        if (take > 0) {
            result.crc = libdeflate_crc32(result.crc, data, take);  // the fastest at hand
            result.produced += take;
            sink(data, take);
        }
        if (take < count)
            throw EBiggerThanUncompressed();
    };
    Source source(archive, packedSize, decrypt);
    switch (method) {
        case 0:
            CopyStored(source, emit);
            break;
        case 1:
            Unshrink(source, size, emit);
            break;
        case 2:
        case 3:
        case 4:
        case 5:
            Unreduce(source, size, method - 1, emit);
            break;
        case 6:
            Explode(source, size, flags, emit);
            break;
        case 8:
            Inflate(source, emit);
            break;
    }
    return result;
}

void TEntryDecoder::CopyStored(Source& source, const ByteSink& emit) {
    for (;;) {
        size_t got = source.Read(output_.data(), output_.size());
        if (got == 0)
            return;
        emit(output_.data(), got);
    }
}

void TEntryDecoder::Inflate(Source& source, const ByteSink& emit) {
    TStreamInflater& inflater = *inflater_;
    inflater.Reset();
    for (;;) {
        if (inflater.InputLeft() == 0)
            inflater.SetInput(input_.data(), source.Read(input_.data(), input_.size()));
        size_t produced = 0;
        const TStreamInflater::Status status =
            inflater.Decode(output_.data(), output_.size(), produced);
        if (produced > 0)
            emit(output_.data(), produced);
        if (status == TStreamInflater::Status::End)
            return;
        if (status == TStreamInflater::Status::Error)
            throw EZCompressionError();
        // Everything read and decoded, and room left over: the packed data ended inside the
        // stream, so the entry comes out short.
        if (inflater.InputLeft() == 0 && source.remaining() == 0 && produced < output_.size())
            return;
    }
}

}  // namespace tarvelo::zip
