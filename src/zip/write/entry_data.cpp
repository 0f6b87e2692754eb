// Stored and raw-deflate entry data with CRC-32, the traditional PKWARE encryption and WinZip AES.
#include "zip/write/entry_data.h"

#include <libdeflate.h>

#include <algorithm>
#include <optional>

#include "zip/compress/compression_pipeline.h"
#include "zip/format/zip_exceptions.h"
#include "zip/format/zip_types.h"
#include "zip/write/winzip_aes.h"
#include "zip/write/zip_crypto.h"

namespace tarvelo::zip {

namespace {

// Turns one source into the data of one entry and hands it to a sink in order: encryption header
// or salt first, then stored or deflated data, then the AES authentication code. Produce reads the
// source itself, while WriteReady takes data that is already packed; both send it through
// EncryptingSink, which counts the data bytes. With the traditional cipher Produce reads the
// source twice, because the header carries check bytes from the CRC of the whole input. The zlib
// stream and both buffers last from entry to entry, so one producer handles one entry at a time.
constexpr size_t kDeflateBuffer = 65535;
constexpr size_t kStoreBlock = 32768;
constexpr size_t kPrePassBlock = 8192;

// libdeflate's CRC-32: about three times zlib's here.
uint32_t Crc(uint32_t crc, const uint8_t* data, size_t size) {
    // An empty block keeps the running value: libdeflate returns its initial value for a null
    // buffer, which would drop the CRC gathered so far.
    return size == 0 ? crc : libdeflate_crc32(crc, data, size);
}

// Encrypts blocks on their way to the sink, by a built-in cipher or a caller's handler (which
// stands in for the traditional cipher only).
class EncryptingSink {
  public:
    EncryptingSink(const TDataSink& sink, const TEntryDataSettings& s, TZipCrypto* crypto,
                   TWinZipAes* aes)
        : sink_(sink), settings_(s), crypto_(crypto), aes_(aes) {}
    // Encrypts in place, so the caller's buffer no longer holds the plain data afterwards and any
    // CRC must be taken before this call.
    void Write(uint8_t* data, size_t size) {
        if (aes_ != nullptr) {
            aes_->Encrypt(data, size);
        } else if (crypto_ != nullptr) {
            // A handler is reached only when a traditional cipher exists, so setting one without a
            // password, or together with AES, has no effect.
            if (settings_.encryptBlock) {
                settings_.encryptBlock(data, size);
            } else {
                crypto_->Encrypt(data, size);
            }
        }
        sink_(data, size);
        written_ += size;
    }
    // Headers, salt and authentication code go straight to the sink, so this count leaves them
    // out.
    uint64_t written() const { return written_; }

  private:
    // Both references and both cipher pointers are borrowed and must outlive this object.
    const TDataSink& sink_;
    const TEntryDataSettings& settings_;
    TZipCrypto* crypto_;
    TWinZipAes* aes_;
    uint64_t written_ = 0;
};

// Derives the keys from a fresh salt and writes salt and password verifier.
void StartAes(std::optional<TWinZipAes>& aes, const TEntryDataSettings& settings,
              const TDataSink& sink) {
    TAesSalt salt{};
    // The salt has to be filled before the keys are derived from it. AES needs randomSalt to be
    // set, as calling an empty std::function raises std::bad_function_call.
    settings.randomSalt(salt.data(), salt.size());
    aes.emplace(settings.password, salt);
    sink(salt.data(), salt.size());
    sink(aes->Verifier().data(), aes->Verifier().size());
}

// Call it once the last block has been encrypted, since the code covers all the encrypted data.
void FinishAes(TWinZipAes& aes, const TDataSink& sink) {
    const TAesMac mac = aes.FinishMac();
    sink(mac.data(), mac.size());
}

void WriteEncryptionHeader(TZipCrypto& crypto, uint32_t crc, const TEntryDataSettings& settings,
                           const TDataSink& sink) {
    uint8_t header[kEncryptionHeaderSize];
    for (int i = 0; i < 10; ++i)
        header[i] = settings.randomByte ? settings.randomByte() : 0;
    // The check bytes are the upper half of the CRC, low byte first: for 0x11223344, header[10] is
    // 0x22 and header[11] is 0x11.
    header[10] = static_cast<uint8_t>(crc >> 16);
    header[11] = static_cast<uint8_t>(crc >> 24);
    // Encrypting the header also advances the cipher's keys, so the same object must go on with
    // the data.
    crypto.Encrypt(header, sizeof header);
    sink(header, sizeof header);
}

}  // namespace

uint32_t EncryptionOverhead(const TEntryDataSettings& settings) {
    if (settings.password.empty())
        return 0;
    return settings.aes ? static_cast<uint32_t>(kAesOverhead) : kEncryptionHeaderSize;
}

TEntryDataProducer::TEntryDataProducer() : in_(kDeflateBuffer), out_(kDeflateBuffer) {}

TEntryDataProducer::~TEntryDataProducer() {
    if (zsReady_)
        deflateEnd(&zs_);
}

void TEntryDataProducer::PrepareDeflate(int level) {
    // A reset keeps the allocated memory and discards whatever an earlier entry left behind, even
    // one cut short by an exception.
    if (zsReady_ && zsLevel_ == level) {
        if (deflateReset(&zs_) != Z_OK)
            throw EZCompressionError();
        return;
    }
    if (zsReady_) {
        deflateEnd(&zs_);
        // Cleared before the new setup, so that if it fails the destructor does not end the stream
        // a second time.
        zsReady_ = false;
    }
    zs_ = z_stream{};
    // Negative window bits select raw deflate with a 32 KB window, without zlib's header and
    // checksum.
    if (deflateInit2(&zs_, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) < 0) {
        throw EZCompressionError();
    }
    zsReady_ = true;
    zsLevel_ = level;
}

size_t TEntryDataProducer::ReadBlock(TEntrySource& source, uint8_t* data, size_t size,
                                     uint64_t& remaining) {
    // The minimum is taken in 64 bits before narrowing: a 65535-byte buffer with 1000 bytes
    // remaining asks for 1000. Once the limit is used up the result is 0, which callers treat as
    // the end of the source.
    size_t want = static_cast<size_t>(std::min<uint64_t>(size, remaining));
    if (want == 0)
        return 0;
    size_t n = source.Read(data, want);
    remaining -= n;
    return n;
}

TEntryDataResult TEntryDataProducer::Produce(TEntrySource& source,
                                             const TEntryDataSettings& settings,
                                             const TDataSink& sink, const TReadProgress& progress) {
    TEntryDataResult result;
    uint64_t remaining = settings.readLimit;
    std::optional<TZipCrypto> crypto;
    std::optional<TWinZipAes> aes;
    uint32_t prePassCrc = 0;
    uint64_t prePassBytes = 0;

    if (!settings.password.empty() && settings.aes) {
        // AES authenticates the data itself, so no CRC is needed before it.
        StartAes(aes, settings, sink);
        result.encrypted = true;
    } else if (!settings.password.empty()) {
        // The header's check bytes need the CRC before any data, so read the source once first.
        uint64_t left = settings.readLimit;
        for (;;) {
            size_t n = ReadBlock(source, in_.data(), std::min(kPrePassBlock, in_.size()), left);
            if (n == 0)
                break;
            prePassCrc = Crc(prePassCrc, in_.data(), n);
            prePassBytes += n;
        }
        // Nothing has reached the sink yet, so the caller gets a result with no data written.
        if (!source.Rewind()) {
            result.sourceChanged = true;
            return result;
        }
        // The second pass stops where the first did: a source that grew from 1000 to 1200 bytes is
        // still read as 1000, matching the CRC in the header.
        remaining = prePassBytes;
        crypto.emplace(settings.password);
        WriteEncryptionHeader(*crypto, prePassCrc, settings, sink);
        result.encrypted = true;
    }

    EncryptingSink out(sink, settings, crypto ? &*crypto : nullptr, aes ? &*aes : nullptr);
    uint32_t crc = 0;
    uint64_t read = 0;

    if (settings.store) {
        for (;;) {
            size_t n = ReadBlock(source, in_.data(), kStoreBlock, remaining);
            if (n == 0)
                break;
            crc = Crc(crc, in_.data(), n);
            read += n;
            if (progress)
                progress(n);
            out.Write(in_.data(), n);
        }
    } else if (settings.pipeline != nullptr) {
        // The callbacks change the CRC, the counters and the cipher state without a lock, so they
        // must run one at a time and in source order.
        settings.pipeline->DeflateBlocks(
            [&](uint8_t* data, size_t size) { return ReadBlock(source, data, size, remaining); },
            [&](const uint8_t* data, size_t n) {
                crc = Crc(crc, data, n);
                read += n;
                if (progress && n > 0)
                    progress(n);
            },
            [&](uint8_t* data, size_t n) { out.Write(data, n); }, settings.blockSize,
            settings.level);
    } else {
        PrepareDeflate(settings.level);
        bool atEnd = false;
        // deflateReset leaves avail_in alone, so input left from an aborted entry would otherwise
        // be compressed into this one.
        zs_.avail_in = 0;
        for (;;) {
            // Output may fill up before the input is used, so a new block is read only when the
            // last one is consumed.
            if (zs_.avail_in == 0 && !atEnd) {
                size_t n = ReadBlock(source, in_.data(), in_.size(), remaining);
                if (n == 0) {
                    atEnd = true;
                } else {
                    crc = Crc(crc, in_.data(), n);
                    read += n;
                    if (progress)
                        progress(n);
                }
                zs_.next_in = in_.data();
                zs_.avail_in = static_cast<uInt>(n);
            }
            zs_.next_out = out_.data();
            zs_.avail_out = static_cast<uInt>(out_.size());
            int rc = deflate(&zs_, atEnd ? Z_FINISH : Z_NO_FLUSH);
            // Z_BUF_ERROR only means that no progress was possible; the next round offers a fresh
            // output buffer.
            if (rc < 0 && rc != Z_BUF_ERROR)
                throw EZCompressionError();
            size_t produced = out_.size() - zs_.avail_out;
            if (produced > 0)
                out.Write(out_.data(), produced);
            // Finishing can take several rounds, and even an empty source yields a short final
            // block.
            if (rc == Z_STREAM_END)
                break;
        }
    }

    if (aes)
        FinishAes(*aes, sink);
    result.crc = crc;
    result.bytesRead = read;
    result.dataBytes = out.written();
    result.encryptionOverhead = EncryptionOverhead(settings);
    // Catches a source that shrank or whose bytes changed between the two passes.
    if (crypto && (crc != prePassCrc || read != prePassBytes))
        result.sourceChanged = true;
    return result;
}

TEntryDataResult TEntryDataProducer::WriteReady(uint8_t* data, size_t size, uint32_t crc,
                                                uint64_t bytesRead,
                                                const TEntryDataSettings& settings,
                                                const TDataSink& sink,
                                                const TReadProgress& progress) {
    TEntryDataResult result;
    std::optional<TZipCrypto> crypto;
    std::optional<TWinZipAes> aes;
    if (!settings.password.empty() && settings.aes) {
        StartAes(aes, settings, sink);
        result.encrypted = true;
    } else if (!settings.password.empty()) {
        // The CRC is already known here, so no first pass is needed.
        crypto.emplace(settings.password);
        WriteEncryptionHeader(*crypto, crc, settings, sink);
        result.encrypted = true;
    }
    EncryptingSink out(sink, settings, crypto ? &*crypto : nullptr, aes ? &*aes : nullptr);
    // Progress as if the source were read in the usual blocks alongside the data written.
    uint64_t reported = 0;
    size_t done = 0;
    // The body runs once even for empty data, so the progress for bytesRead is still reported.
    do {
        size_t n = std::min(kDeflateBuffer, size - done);
        if (n > 0)
            out.Write(data + done, n);
        done += n;
        // With 300000 source bytes packed into 100000, the first block of 65535 reports 196605 and
        // the second the other 103395. Working from the running total keeps rounding from adding
        // up.
        uint64_t upTo = size == 0 ? bytesRead : bytesRead * done / size;
        if (progress && upTo > reported) {
            progress(static_cast<size_t>(upTo - reported));
            reported = upTo;
        }
    } while (done < size);
    if (aes)
        FinishAes(*aes, sink);
    result.crc = crc;
    result.bytesRead = bytesRead;
    result.dataBytes = out.written();
    result.encryptionOverhead = EncryptionOverhead(settings);
    return result;
}

}  // namespace tarvelo::zip
