// Stored-password obscuring: Blowfish-CBC over little-endian halves, MD5-derived key, Base64.
#include "util/password_obscuring.h"

#include <nettle/base64.h>
#include <nettle/blowfish.h>
#include <nettle/md5.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/platform.h"

namespace tarvelo::util {

namespace {

// Turns a password into Base64 text and back. ObscurePassword encrypts two clock readings as the
// first block, chains each password block onto the encrypted block before it, and ends with a
// block that holds the leftover bytes and their count. TryReveal checks and decodes the Base64,
// follows the same chain and uses that count to restore the exact length. RevealPassword and
// IsStoredPasswordText both rest on its result. Each call builds its own Cipher, so calls share no
// state here.
constexpr size_t kBlock = BLOWFISH_BLOCK_SIZE;
using Block = std::array<uint8_t, kBlock>;

// Nettle reads the halves big-endian; the stored form reads them little-endian.
void SwapHalves(Block& block) {
    // Turns 01 02 03 04 05 06 07 08 into 04 03 02 01 08 07 06 05. A second call undoes the first,
    // which is why the cipher calls are wrapped in a pair of them.
    std::reverse(block.begin(), block.begin() + 4);
    std::reverse(block.begin() + 4, block.end());
}

// Holds the key schedule of one pass phrase and handles single blocks; the chaining is left to the
// callers. Blocks come in by value, so the caller's block stays unchanged.
class Cipher {
  public:
    explicit Cipher(const std::string& passPhrase) {
        md5_ctx md5;
        md5_init(&md5);
        md5_update(&md5, passPhrase.size(), reinterpret_cast<const uint8_t*>(passPhrase.data()));
        uint8_t key[MD5_DIGEST_SIZE];
        md5_digest(&md5, sizeof key, key);
        // A weak key (repeated S-box entries) is still a working key: use it regardless.
        blowfish128_set_key(&context_, key);
    }
    Block Encrypt(Block block) const {
        SwapHalves(block);
        blowfish_encrypt(&context_, kBlock, block.data(), block.data());
        SwapHalves(block);
        return block;
    }
    Block Decrypt(Block block) const {
        SwapHalves(block);
        blowfish_decrypt(&context_, kBlock, block.data(), block.data());
        SwapHalves(block);
        return block;
    }

  private:
    blowfish_ctx context_{};
};

// Shifting gives the same bytes on every machine: 0x01020304 is written as 04 03 02 01.
void PutLittleEndian(uint8_t* out, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        out[i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

Block Xor(const Block& a, const Block& b) {
    Block out;
    for (size_t i = 0; i < kBlock; ++i) {
        out[i] = a[i] ^ b[i];
    }
    return out;
}

bool IsBase64Letter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '/';
}

// Strict check before decoding (nettle's decoder would skip blanks): a multiple of 4
// characters from the alphabet, "=" only as padding in place 3 or 4 of the last group.
bool IsStrictBase64(const std::string& text) {
    if (text.empty() || text.size() % 4 != 0) {
        return false;
    }
    // The size is at least 4 here, so the subtraction cannot wrap.
    const size_t last = text.size() - 4;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (IsBase64Letter(c)) {
            if (i >= last + 2 && text[last + 2] == '=') {
                return false;  // "x=" followed by a letter: padding in the middle
            }
            continue;
        }
        // Padding passes in the last two places only: "QQ==" and "QUI=" are accepted, "Q===" is
        // not.
        if (c != '=' || i < last + 2) {
            return false;
        }
    }
    return true;
}

std::optional<std::vector<uint8_t>> DecodeBase64(const std::string& text) {
    if (!IsStrictBase64(text)) {
        return std::nullopt;
    }
    // The buffer starts at an upper limit for the decoded size; the decoder reports the real
    // length, and the resize cuts the buffer to it.
    std::vector<uint8_t> out(BASE64_DECODE_LENGTH(text.size()));
    base64_decode_ctx context;
    base64_decode_init(&context);
    size_t length = out.size();
    if (!base64_decode_update(&context, &length, out.data(), text.size(), text.data()) ||
        !base64_decode_final(&context)) {
        return std::nullopt;
    }
    out.resize(length);
    return out;
}

}  // namespace

std::string ObscurePassword(const std::string& password, const std::string& passPhrase,
                            const MillisecondSource& clock) {
    try {
        const Cipher cipher(passPhrase);
        Block seed{};
        // Two separate statements fix the order of the readings, so the first one lands in bytes
        // 0-3 and the second in bytes 4-7.
        uint32_t first = clock ? clock() : platform::MillisecondClock();
        uint32_t second = clock ? clock() : platform::MillisecondClock();
        PutLittleEndian(seed.data(), first);
        PutLittleEndian(seed.data() + 4, second);

        std::vector<uint8_t> bytes;
        // The encrypted seed is both the first stored block and the start of the chain, so another
        // seed changes the blocks after it as well.
        Block chain = cipher.Encrypt(seed);
        bytes.insert(bytes.end(), chain.begin(), chain.end());
        size_t pos = 0;
        // The position moves only over whole blocks that fit, so the unsigned difference cannot
        // wrap.
        for (; password.size() - pos >= kBlock; pos += kBlock) {
            Block plain;
            std::memcpy(plain.data(), password.data() + pos, kBlock);
            chain = cipher.Encrypt(Xor(plain, chain));
            bytes.insert(bytes.end(), chain.begin(), chain.end());
        }
        // Written even when no bytes are left, because the reader takes the count from it. An
        // 11-byte password gives the seed block, one full block and a last block with 3 bytes and
        // the count 3: 24 bytes, or 32 characters of Base64.
        Block last{};
        size_t left = password.size() - pos;
        std::memcpy(last.data(), password.data() + pos, left);
        last[kBlock - 1] = static_cast<uint8_t>(left);
        chain = cipher.Encrypt(Xor(last, chain));
        bytes.insert(bytes.end(), chain.begin(), chain.end());

        std::string text(BASE64_ENCODE_RAW_LENGTH(bytes.size()), '\0');
        base64_encode_raw(text.data(), bytes.size(), bytes.data());
        return text;
    } catch (...) {
        return std::string();
    }
}

namespace {

// The password of a stored text, or nothing when the text is not in the stored form.
std::optional<std::string> TryReveal(const std::string& stored, const std::string& passPhrase) {
    try {
        auto bytes = DecodeBase64(stored);
        // The shortest stored form is the seed block and the last block, which is what an empty
        // password gives.
        if (!bytes || bytes->size() < 2 * kBlock) {
            return std::nullopt;
        }
        const Cipher cipher(passPhrase);
        const size_t blocks = bytes->size() / kBlock;  // bytes past the last whole block: ignored
        std::string password;
        Block chain;
        std::memcpy(chain.data(), bytes->data(), kBlock);
        for (size_t i = 1; i < blocks; ++i) {
            Block cipherBlock;
            std::memcpy(cipherBlock.data(), bytes->data() + i * kBlock, kBlock);
            Block plain = Xor(cipher.Decrypt(cipherBlock), chain);
            // The chain continues with the stored block, not the plain one, as it did when
            // encrypting.
            chain = cipherBlock;
            if (i + 1 < blocks) {
                password.append(reinterpret_cast<const char*>(plain.data()), kBlock);
                continue;
            }
            size_t count = plain[kBlock - 1];
            // ObscurePassword writes a count of 0 to 7, so a larger one cannot come from a text it
            // made with this pass phrase.
            if (count >= kBlock) {
                return std::nullopt;
            }
            password.append(reinterpret_cast<const char*>(plain.data()), count);
        }
        return password;
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace

// An empty result can mean a stored empty password or an unreadable text; IsStoredPasswordText
// tells the two apart.
std::string RevealPassword(const std::string& stored, const std::string& passPhrase) {
    return TryReveal(stored, passPhrase).value_or(std::string());
}

bool IsStoredPasswordText(const std::string& stored, const std::string& passPhrase) {
    return TryReveal(stored, passPhrase).has_value();
}

}  // namespace tarvelo::util
