// Key schedule and buffer helpers of the traditional PKWARE cipher.
#include "zip/write/zip_crypto.h"

#include <zlib.h>

#include "zip/format/zip_types.h"

namespace tarvelo::zip {

namespace {

// One step of the CRC-32 register (APPNOTE "crc32(pval, char)"), using zlib's table.
const z_crc_t* const kCrcTable = get_crc_table();

inline uint32_t Crc32Byte(uint32_t crc, uint8_t b) {
    return static_cast<uint32_t>(kCrcTable[(crc ^ b) & 0xFF]) ^ (crc >> 8);
}

}  // namespace

void TZipCrypto::Init(std::string_view password) {
    keys_[0] = 0x12345678u;
    keys_[1] = 0x23456789u;
    keys_[2] = 0x34567890u;
    for (char c : password)
        UpdateKeys(static_cast<uint8_t>(c));
}

void TZipCrypto::UpdateKeys(uint8_t plain) {
    keys_[0] = Crc32Byte(keys_[0], plain);
    keys_[1] = (keys_[1] + (keys_[0] & 0xFF)) * 134775813u + 1;
    keys_[2] = Crc32Byte(keys_[2], static_cast<uint8_t>(keys_[1] >> 24));
}

void TZipCrypto::Encrypt(uint8_t* data, size_t size) {
    for (size_t i = 0; i < size; ++i)
        data[i] = EncryptByte(data[i]);
}

void TZipCrypto::Decrypt(uint8_t* data, size_t size) {
    for (size_t i = 0; i < size; ++i)
        data[i] = DecryptByte(data[i]);
}

uint8_t TZipCrypto::DecryptHeader(uint8_t* header12) {
    Decrypt(header12, kEncryptionHeaderSize);
    return header12[kEncryptionHeaderSize - 1];
}

}  // namespace tarvelo::zip
