// Entry data: one source's bytes turned into stored or deflated (and optionally encrypted) data,
// independent of where the data goes, so entries can later be produced on several cores.
#pragma once

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tarvelo::zip {

class TCompressionPipeline;

// Where an entry's uncompressed bytes come from.
class TEntrySource {
  public:
    virtual ~TEntrySource() = default;
    // Reads up to `size` bytes; 0 at the end (or after a read error).
    virtual size_t Read(void* data, size_t size) = 0;
    // Goes back to the first byte; false when the source cannot.
    virtual bool Rewind() = 0;
};

struct TEntryDataSettings {
    bool store = false;    // method 0 instead of deflate
    int level = 6;         // deflate level, passed to zlib unchanged
    std::string password;  // empty: no encryption
    bool aes = false;      // WinZip AES-256 (AE-2) instead of the traditional cipher
    // Never read more than this many bytes (keeps an entry below the size its header was
    // prepared for when a source grows while it is read).
    uint64_t readLimit = UINT64_MAX;
    // Random bytes for the traditional encryption header.
    std::function<uint8_t()> randomByte;
    // Fills an AES salt; it must come from a source nobody can predict.
    std::function<void(uint8_t* salt, size_t size)> randomSalt;
    // Replaces the built-in encryption of data blocks (not of the 12-byte header) when set.
    std::function<void(uint8_t* data, size_t size)> encryptBlock;
    // When set, deflate cuts the data into blocks of `blockSize` that these workers compress
    // side by side; otherwise one zlib stream on the calling thread.
    TCompressionPipeline* pipeline = nullptr;
    size_t blockSize = 0;
};

struct TEntryDataResult {
    uint32_t crc = 0;
    uint64_t bytesRead = 0;  // uncompressed size
    uint64_t dataBytes = 0;  // data written, without what encryption adds
    bool encrypted = false;
    // What encryption adds to the data: the traditional 12-byte header, or the AES salt and
    // password verifier before it and the authentication code after it.
    uint32_t encryptionOverhead = 0;
    // Encryption only: the source changed between the CRC pre-pass and the data pass, so the
    // header's check bytes do not match the data; the entry must be produced again.
    bool sourceChanged = false;
};

// The bytes encryption with these settings adds to an entry's data.
uint32_t EncryptionOverhead(const TEntryDataSettings& settings);

// Receives the entry's bytes in order (encryption header first); may raise to abort.
using TDataSink = std::function<void(const uint8_t* data, size_t size)>;
// Told after every block read: the block's size.
using TReadProgress = std::function<void(size_t blockSize)>;

// Produces entries one after another, reusing one deflate stream and its buffers.
class TEntryDataProducer {
  public:
    TEntryDataProducer();
    ~TEntryDataProducer();
    TEntryDataProducer(const TEntryDataProducer&) = delete;
    TEntryDataProducer& operator=(const TEntryDataProducer&) = delete;

    // Raises EZCompressionError "error" when zlib reports an error.
    TEntryDataResult Produce(TEntrySource& source, const TEntryDataSettings& settings,
                             const TDataSink& sink, const TReadProgress& progress);

    // Sends data produced elsewhere (already deflated or stored; `crc` and `bytesRead` describe
    // the source) to the sink: the encryption header first when a password is set, then the
    // data, encrypted in place, in blocks (then AES's authentication code); `progress` learns the
    // share of the source each block stands for.
    static TEntryDataResult WriteReady(uint8_t* data, size_t size, uint32_t crc, uint64_t bytesRead,
                                       const TEntryDataSettings& settings, const TDataSink& sink,
                                       const TReadProgress& progress);

  private:
    void PrepareDeflate(int level);
    size_t ReadBlock(TEntrySource& source, uint8_t* data, size_t size, uint64_t& remaining);

    z_stream zs_{};
    bool zsReady_ = false;
    int zsLevel_ = -100;
    std::vector<uint8_t> in_;
    std::vector<uint8_t> out_;
};

}  // namespace tarvelo::zip
