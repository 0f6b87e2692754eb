// WinZip AES through nettle: key derivation, the counter-mode key stream and the MAC.
#include "zip/write/winzip_aes.h"

#include <nettle/memops.h>
#include <nettle/pbkdf2.h>

namespace tarvelo::zip {

namespace {

constexpr unsigned kPbkdf2Rounds = 1000;
constexpr size_t kKeySize = AES256_KEY_SIZE;

}  // namespace

TWinZipAes::TWinZipAes(std::string_view password, const TAesSalt& salt) {
    // Encryption key, MAC key and verifier, in this order, from one derivation.
    uint8_t derived[2 * kKeySize + kAesVerifierSize];
    pbkdf2_hmac_sha1(password.size(), reinterpret_cast<const uint8_t*>(password.data()),
                     kPbkdf2Rounds, salt.size(), salt.data(), sizeof derived, derived);
    aes256_set_encrypt_key(&aes_, derived);
    hmac_sha1_set_key(&mac_, kKeySize, derived + kKeySize);
    verifier_ = {derived[2 * kKeySize], derived[2 * kKeySize + 1]};
    memxor(derived, derived, sizeof derived);  // no copy of the keys left on the stack
}

TWinZipAes::~TWinZipAes() {
    memxor(reinterpret_cast<uint8_t*>(&aes_), reinterpret_cast<uint8_t*>(&aes_), sizeof aes_);
    memxor(reinterpret_cast<uint8_t*>(&mac_), reinterpret_cast<uint8_t*>(&mac_), sizeof mac_);
}

void TWinZipAes::ApplyKeyStream(uint8_t* data, size_t size) {
    for (size_t i = 0; i < size; ++i) {
        if (used_ == AES_BLOCK_SIZE) {
            // The counter is little-endian and starts at 1, unlike the usual CTR mode.
            for (uint8_t& byte : counter_) {
                if (++byte != 0)
                    break;
            }
            aes256_encrypt(&aes_, AES_BLOCK_SIZE, keyStream_, counter_);
            used_ = 0;
        }
        data[i] ^= keyStream_[used_++];
    }
}

void TWinZipAes::Encrypt(uint8_t* data, size_t size) {
    ApplyKeyStream(data, size);
    hmac_sha1_update(&mac_, size, data);
}

void TWinZipAes::Decrypt(uint8_t* data, size_t size) {
    hmac_sha1_update(&mac_, size, data);
    ApplyKeyStream(data, size);
}

TAesMac TWinZipAes::FinishMac() {
    TAesMac mac;
    hmac_sha1_digest(&mac_, mac.size(), mac.data());
    return mac;
}

}  // namespace tarvelo::zip
