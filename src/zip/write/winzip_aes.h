// WinZip AES encryption (AE-1 and AE-2) with 256-bit keys: the keys and password verifier from
// PBKDF2-HMAC-SHA1 over the password and a salt, AES in counter mode with a little-endian
// counter from 1, and HMAC-SHA1 of the encrypted bytes, cut to 10 bytes, after the data.
#pragma once

#include <nettle/aes.h>
#include <nettle/hmac.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "zip/format/aes_field.h"

namespace tarvelo::zip {

inline constexpr size_t kAesSaltSize = 16;
inline constexpr size_t kAesVerifierSize = 2;
inline constexpr size_t kAesMacSize = 10;
// What an entry's data gains: salt and verifier before it, the authentication code after it.
inline constexpr size_t kAesOverhead = kAesSaltSize + kAesVerifierSize + kAesMacSize;

using TAesSalt = std::array<uint8_t, kAesSaltSize>;
using TAesVerifier = std::array<uint8_t, kAesVerifierSize>;
using TAesMac = std::array<uint8_t, kAesMacSize>;

class TWinZipAes {
  public:
    // Derives the keys (1000 rounds of PBKDF2, a few milliseconds).
    TWinZipAes(std::string_view password, const TAesSalt& salt);
    ~TWinZipAes();
    TWinZipAes(const TWinZipAes&) = delete;
    TWinZipAes& operator=(const TWinZipAes&) = delete;

    // The two bytes stored after the salt; a password that derives others is wrong.
    const TAesVerifier& Verifier() const { return verifier_; }

    // Both work in place, on any block sizes, and feed the encrypted bytes to the MAC.
    void Encrypt(uint8_t* data, size_t size);
    void Decrypt(uint8_t* data, size_t size);
    // The authentication code of every encrypted byte seen so far (once, at the end).
    TAesMac FinishMac();

  private:
    void ApplyKeyStream(uint8_t* data, size_t size);

    aes256_ctx aes_{};
    hmac_sha1_ctx mac_{};
    TAesVerifier verifier_{};
    uint8_t counter_[AES_BLOCK_SIZE] = {};
    uint8_t keyStream_[AES_BLOCK_SIZE] = {};
    size_t used_ = AES_BLOCK_SIZE;  // key stream bytes of the current block already applied
};

}  // namespace tarvelo::zip
