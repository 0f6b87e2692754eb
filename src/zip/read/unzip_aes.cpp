// The unzip pipeline's step for WinZip AES entries (method 99).
#include <algorithm>
#include <optional>

#include "zip/format/zip_exceptions.h"
#include "zip/read/unzip_pipeline.h"
#include "zip/read/zip_reader.h"
#include "zip/write/winzip_aes.h"

namespace tarvelo::zip {

namespace {

constexpr size_t kMacScratch = 32768;

void SeekTo(TZipStream& stream, uint64_t position) {
    if (stream.Position() != position)
        stream.Seek(position);
}

void ReadOrFail(TZipStream& stream, uint8_t* data, size_t size) {
    if (!stream.ReadFully(data, size))
        throw EFatalUnzipError();
}

}  // namespace

TUnzipPipeline::Outcome TUnzipPipeline::DecodeAesEntry(const TZipHeaderInfo& entry, int index,
                                                       uint64_t dataStart) {
    TZipReader& r = ctx_.reader;
    TZipStream& archive = ctx_.archive;
    const uint64_t size = entry.UncompressedSize();
    Outcome outcome;
    outcome.verdict = Verdict::Failed;
    if (entry.CompressedSize() < kAesOverhead) {
        outcome.reason =
            "too short for AES encryption (" + std::to_string(entry.CompressedSize()) + " bytes)";
        return outcome;
    }
    const uint64_t packed = entry.CompressedSize() - kAesOverhead;
    const uint64_t cipherStart = dataStart + kAesSaltSize + kAesVerifierSize;
    try {
        std::optional<TWinZipAes> aes;
        for (;;) {
            TAesSalt salt;
            TAesVerifier verifier;
            SeekTo(archive, dataStart);
            ReadOrFail(archive, salt.data(), salt.size());
            ReadOrFail(archive, verifier.data(), verifier.size());
            aes.emplace(r.Password, salt);
            if (aes->Verifier() == verifier)
                break;
            if (!AskNewPassword(index)) {
                outcome.verdict = Verdict::BadPassword;
                return outcome;
            }
        }

        // Every encrypted byte goes through the MAC, also those a failed decoding left unread.
        uint64_t authenticated = 0;
        BlockDecrypter decrypt = [&](uint8_t* data, size_t count) {
            aes->Decrypt(data, count);
            authenticated += count;
        };
        uint64_t fileDone = 0;
        auto sink = [&](const uint8_t* data, size_t count) {
            target_.Write(data, count);
            fileDone += count;
            Progress(fileDone, size);
        };
        TEntryDecoder::Result result;
        std::string decodeFailure;
        try {
            result =
                decoder_.Decode(archive, packed, entry.AesMethod, entry.Flags, size, decrypt, sink);
        } catch (const EBiggerThanUncompressed& e) {
            decodeFailure = e.what();
        } catch (const EZCompressionError&) {
            decodeFailure = kReasonInvalidData;
        }

        std::vector<uint8_t> scratch(kMacScratch);
        SeekTo(archive, cipherStart + authenticated);
        while (authenticated < packed) {
            const size_t n =
                static_cast<size_t>(std::min<uint64_t>(scratch.size(), packed - authenticated));
            ReadOrFail(archive, scratch.data(), n);
            decrypt(scratch.data(), n);
        }
        TAesMac stored;
        SeekTo(archive, cipherStart + packed);
        ReadOrFail(archive, stored.data(), stored.size());
        if (aes->FinishMac() != stored) {
            outcome.reason = kReasonAuthenticationFailed;
        } else if (!decodeFailure.empty()) {
            outcome.reason = decodeFailure;
        } else if (result.produced != size) {
            outcome.reason = "size " + std::to_string(result.produced) + " bytes, expected " +
                             std::to_string(size);
        } else if (entry.AesVersion != 2 && result.crc != entry.CRC32) {
            // AE-1 keeps the CRC as well.
            outcome.crc = result.crc;
            outcome.verdict = Verdict::BadCRC;
        } else {
            outcome.verdict = Verdict::Passed;
        }
    } catch (const EFatalUnzipError& e) {
        outcome.reason = e.what();
    }
    return outcome;
}

}  // namespace tarvelo::zip
