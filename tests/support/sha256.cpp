/*
 * Hashes a whole string in one go with Nettle and writes the 32 digest bytes as 64 lower-case hex
 * digits.
 */
#include "support/sha256.h"

#include <nettle/sha2.h>

#include <cstdint>
#include <cstdio>

namespace tarvelo::test {

std::string Sha256Hex(const std::string& data) {
    sha256_ctx ctx;
    sha256_init(&ctx);
    sha256_update(&ctx, data.size(), reinterpret_cast<const uint8_t*>(data.data()));
    uint8_t digest[SHA256_DIGEST_SIZE];
    sha256_digest(&ctx, sizeof digest, digest);
    std::string hex;
    // Two digits and the closing zero; a byte of 7 gives "07".
    char buffer[3];
    for (uint8_t byte : digest) {
        std::snprintf(buffer, sizeof buffer, "%02x", byte);
        hex += buffer;
    }
    return hex;
}

}  // namespace tarvelo::test
