// The WinZip AES extra field (0x9901) that marks an entry as AES-encrypted (method 99) and
// carries the method its data was really compressed with.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tarvelo::zip {

inline constexpr uint16_t kMethodAes = 99;
inline constexpr uint16_t kAesExtraId = 0x9901;
inline constexpr uint8_t kAesStrength256 = 3;
// "Version needed to extract" of an AES entry.
inline constexpr uint16_t kVersionNeededAes = 51;

// Vendor version (1: AE-1, 2: AE-2), "AE", strength, the real method.
struct TAesField {
    uint16_t version = 2;
    uint8_t strength = kAesStrength256;
    uint16_t method = 0;
};
std::string EncodeAesField(const TAesField& field);
// False when `data` (the field's data, without ID and length) is not a WinZip AES field.
bool DecodeAesField(std::string_view data, TAesField& field);

}  // namespace tarvelo::zip
