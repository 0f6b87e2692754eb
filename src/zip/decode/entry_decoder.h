// TEntryDecoder: turns one entry's stored bytes back into its content (stored, deflated, shrunk,
// reduced, imploded), decrypting them on the way, with the recorded size as a hard limit.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "zip/decode/decode_stream.h"

namespace tarvelo::zip {

class TZipStream;
class TStreamInflater;

// Decrypts one block of packed bytes in place.
using BlockDecrypter = std::function<void(uint8_t* data, size_t size)>;

class TEntryDecoder {
  public:
    struct Result {
        bool supported = true;  // false: the method is unknown and nothing was decoded
        uint32_t crc = 0;       // CRC-32 of the bytes produced
        uint64_t produced = 0;  // bytes handed to the sink
    };

    TEntryDecoder();
    ~TEntryDecoder();
    TEntryDecoder(const TEntryDecoder&) = delete;
    TEntryDecoder& operator=(const TEntryDecoder&) = delete;

    static bool MethodSupported(uint16_t method);

    // Decodes `packedSize` bytes read from the archive's current position (after any encryption
    // header) with `method` and hands the output to `sink` in blocks of at most 32,768 bytes.
    // `decrypt`, when set, decrypts the bytes as they are read. Raises EFatalUnzipError when the
    // archive ends before `packedSize` bytes, EBiggerThanUncompressed when the data decodes to
    // more than `size` bytes (after delivering `size` of them) and EZCompressionError when the
    // deflate stream is invalid. A legacy stream that is damaged simply produces fewer bytes.
    Result Decode(TZipStream& archive, uint64_t packedSize, uint16_t method, uint16_t flags,
                  uint64_t size, const BlockDecrypter& decrypt, const ByteSink& sink);

  private:
    class Source;
    void Inflate(Source& source, const ByteSink& emit);
    void CopyStored(Source& source, const ByteSink& emit);

    std::unique_ptr<TStreamInflater> inflater_;  // reused across entries
    std::vector<uint8_t> input_;
    std::vector<uint8_t> output_;
};

}  // namespace tarvelo::zip
