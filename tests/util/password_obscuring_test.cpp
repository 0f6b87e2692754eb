// Stored passwords: the layout, round trips, an independent reference and damaged input.
#include "util/password_obscuring.h"

#include <random>

#include "support/test_support.h"

namespace tarvelo::util {
namespace {

// A clock that returns the given readings in turn.
MillisecondSource FixedClock(uint32_t first, uint32_t second) {
    auto calls = std::make_shared<int>(0);
    return [=]() { return (*calls)++ % 2 == 0 ? first : second; };
}

TEST(PasswordObscuringTest, RoundTripAndStoredLengths) {
    struct Case {
        size_t length;
        size_t stored;
    } cases[] = {{0, 24}, {1, 24}, {7, 24}, {8, 32}, {9, 32}, {16, 44}, {23, 44}, {24, 56}};
    for (const auto& c : cases) {
        std::string password = test::RandomBytes(c.length, static_cast<uint32_t>(c.length));
        std::string stored = ObscurePassword(password);
        EXPECT_EQ(c.stored, stored.size()) << c.length;
        EXPECT_EQ(password, RevealPassword(stored)) << c.length;
    }
    EXPECT_EQ("pass word", RevealPassword(ObscurePassword("pass word", "other!!!"), "other!!!"));
}

TEST(PasswordObscuringTest, TheClockMakesEachTextDifferent) {
    std::string a = ObscurePassword("secret", kDefaultPassPhrase, FixedClock(1000, 1001));
    std::string b = ObscurePassword("secret", kDefaultPassPhrase, FixedClock(5000, 5002));
    EXPECT_NE(a, b);
    EXPECT_EQ(a, ObscurePassword("secret", kDefaultPassPhrase, FixedClock(1000, 1001)));
    EXPECT_EQ("secret", RevealPassword(a));
    EXPECT_EQ("secret", RevealPassword(b));
    EXPECT_NE("secret", RevealPassword(a, "wrong!!!"));
}

// The stored form is Blowfish-CBC with a zero start over (clock block, password blocks), with
// each 32-bit half byte-swapped; OpenSSL's Blowfish and Python's MD5 compute it independently.
TEST(PasswordObscuringTest, MatchesAnIndependentComputation) {
    ASSERT_TRUE(test::HaveProgram("openssl")) << "scripts/install-deps.sh installs openssl";
    const std::string script = R"PY(
import base64, hashlib, struct, subprocess, sys
phrase, password = sys.argv[1].encode(), sys.argv[2].encode()
key = hashlib.md5(phrase).hexdigest()
full, left = divmod(len(password), 8)
plain = struct.pack('<II', 0x11223344, 0x55667788) + password[:full * 8]
plain += password[full * 8:] + bytes(7 - left) + bytes([left])
swap = lambda b: b''.join(b[i:i + 4][::-1] for i in range(0, len(b), 4))
out = subprocess.run(['openssl', 'enc', '-provider', 'legacy', '-provider', 'default',
                      '-bf-cbc', '-nopad', '-K', key, '-iv', '0' * 16],
                     input=swap(plain), capture_output=True, check=True).stdout
sys.stdout.write(base64.b64encode(swap(out)).decode())
)PY";
    test::TempDir tmp;
    const std::string scriptPath = tmp / "bf_reference.py";
    test::WriteFile(scriptPath, script);
    for (const char* password : {"", "abc", "exactly8", "a longer pass phrase!"}) {
        auto reference = test::RunShell(
            test::ShellQuote(test::SystemPython()) + " " + test::ShellQuote(scriptPath) + " " +
            test::ShellQuote(kDefaultPassPhrase) + " " + test::ShellQuote(password));
        // OpenSSL 3 keeps Blowfish in its legacy provider, which Debian's libssl3 ships: a
        // failure here is a fault of the reference, not a reason to skip the comparison.
        ASSERT_EQ(reference.exitCode, 0) << reference.output;
        EXPECT_EQ(reference.output,
                  ObscurePassword(password, kDefaultPassPhrase, FixedClock(0x11223344, 0x55667788)))
            << password;
    }
}

TEST(PasswordObscuringTest, BadStoredTextsRevealNothing) {
    const std::string good = ObscurePassword("abc", kDefaultPassPhrase, FixedClock(1, 2));
    ASSERT_EQ(24u, good.size());
    std::string withBlank = good;
    withBlank[5] = ' ';
    std::string withMinus = good;
    withMinus[5] = '-';
    std::string padInside = good;
    padInside[8] = '=';
    const std::string cases[] = {
        "",
        withBlank,
        withMinus,
        padInside,
        good.substr(0, 20),  // 15 bytes: no whole block after the first
        good.substr(0, 23),  // not a multiple of 4
        good + "\n",
        "AAAAAAAAAAA=",  // 8 bytes: only the first block
        good.substr(0, 22) + "=A",
    };
    for (const auto& stored : cases) {
        EXPECT_EQ("", RevealPassword(stored)) << "'" << stored << "'";
    }
}

// CBC lets a change of the first block change the count byte of the last plain block directly.
TEST(PasswordObscuringTest, CountByteAboveSevenIsRejected) {
    const std::string stored = ObscurePassword("abc", kDefaultPassPhrase, FixedClock(1, 2));
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    // Byte 7 of C0 is held by Base64 characters 9 and 10.
    auto flipByte7 = [&](uint8_t mask) {
        std::string changed = stored;
        size_t high = alphabet.find(changed[9]);
        size_t low = alphabet.find(changed[10]);
        // The two characters hold 12 bits: 2 of byte 6, all of byte 7 (bits 2-9), 2 of byte 8.
        uint32_t bits = static_cast<uint32_t>((high << 6) | low);
        bits ^= static_cast<uint32_t>(mask) << 2;
        changed[9] = alphabet[(bits >> 6) & 0x3F];
        changed[10] = alphabet[bits & 0x3F];
        return changed;
    };
    EXPECT_EQ("ab", RevealPassword(flipByte7(0x01)));  // count 3 becomes 2
    EXPECT_EQ("", RevealPassword(flipByte7(0x08)));    // count 11
    EXPECT_EQ("", RevealPassword(flipByte7(0x80)));    // count 131
}

TEST(PasswordObscuringTest, RandomGarbageNeverCrashes) {
    std::mt19937 random(20240607);
    const std::string alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=";
    for (int round = 0; round < 20000; ++round) {
        size_t length = random() % 80;
        std::string text;
        for (size_t i = 0; i < length; ++i) {
            // Mostly alphabet characters so that decoding and decryption are reached.
            text += random() % 8 == 0 ? static_cast<char>(random() % 256)
                                      : alphabet[random() % alphabet.size()];
        }
        std::string revealed = RevealPassword(text);
        EXPECT_LE(revealed.size(), length) << text;
    }
}

}  // namespace
}  // namespace tarvelo::util
