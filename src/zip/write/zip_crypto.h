// The traditional PKWARE stream cipher (APPNOTE 6.1), for both encryption and decryption.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tarvelo::zip {

class TZipCrypto {
  public:
    TZipCrypto() = default;
    explicit TZipCrypto(std::string_view password) { Init(password); }

    // Resets the three keys and feeds every password byte to the key update.
    void Init(std::string_view password);

    uint8_t EncryptByte(uint8_t plain) {
        uint8_t c = static_cast<uint8_t>(plain ^ StreamByte());
        UpdateKeys(plain);
        return c;
    }
    uint8_t DecryptByte(uint8_t cipher) {
        uint8_t p = static_cast<uint8_t>(cipher ^ StreamByte());
        UpdateKeys(p);
        return p;
    }
    void Encrypt(uint8_t* data, size_t size);
    void Decrypt(uint8_t* data, size_t size);

    // Decrypts a 12-byte encryption header in place and returns its last byte, which a correct
    // password makes equal to the check byte (high byte of the CRC or, with a data descriptor,
    // of the MS-DOS time).
    uint8_t DecryptHeader(uint8_t* header12);

    uint32_t key0() const { return keys_[0]; }
    uint32_t key1() const { return keys_[1]; }
    uint32_t key2() const { return keys_[2]; }

  private:
    uint8_t StreamByte() const {
        uint32_t temp = (keys_[2] | 2) & 0xFFFF;
        return static_cast<uint8_t>((temp * (temp ^ 1)) >> 8);
    }
    void UpdateKeys(uint8_t plain);

    uint32_t keys_[3] = {0x12345678u, 0x23456789u, 0x34567890u};
};

}  // namespace tarvelo::zip
