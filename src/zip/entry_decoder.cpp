// Entry data decoding: reading and decrypting the packed bytes, the method dispatch, the size
// limit and the CRC.
#include "zip/entry_decoder.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>

#include "zip/decode_implode.h"
#include "zip/decode_reduce.h"
#include "zip/decode_shrink.h"
#include "zip/zip_exceptions.h"
#include "zip/zip_stream.h"

namespace tarvelo::zip {

namespace {
constexpr size_t kBlock = 32768;
// Output in larger pieces: zlib copies the last 32 KiB of every call into its window.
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

struct TEntryDecoder::Inflater {
    z_stream stream{};
    bool ready = false;
    ~Inflater() {
        if (ready)
            inflateEnd(&stream);
    }
};

TEntryDecoder::TEntryDecoder()
    : inflater_(std::make_unique<Inflater>()), input_(kBlock), output_(kOutputBlock) {}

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
    z_stream& z = inflater_->stream;
    if (!inflater_->ready) {
        if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
            throw EZCompressionError();
        inflater_->ready = true;
    } else if (inflateReset(&z) != Z_OK) {
        throw EZCompressionError();
    }
    z.next_in = input_.data();
    z.avail_in = 0;
    for (;;) {
        if (z.avail_in == 0) {
            z.next_in = input_.data();
            z.avail_in = static_cast<uInt>(source.Read(input_.data(), input_.size()));
        }
        z.next_out = output_.data();
        z.avail_out = static_cast<uInt>(output_.size());
        int status = inflate(&z, Z_NO_FLUSH);
        size_t produced = output_.size() - z.avail_out;
        if (produced > 0)
            emit(output_.data(), produced);
        if (status == Z_STREAM_END)
            return;
        if (status == Z_BUF_ERROR && z.avail_in == 0 && source.remaining() == 0) {
            return;  // the packed data ended inside the stream: the entry comes out short
        }
        if (status != Z_OK && status != Z_BUF_ERROR)
            throw EZCompressionError();
    }
}

}  // namespace tarvelo::zip
