// ASCII letter case: upper and lower case copies and comparisons that ignore case. Bytes
// outside A-Z and a-z (UTF-8 sequences included) are left as they are, whatever the locale.
#pragma once

#include <string>
#include <string_view>

namespace tarvelo::util {

inline char AsciiLowerChar(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
inline char AsciiUpperChar(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string AsciiLower(std::string text);
std::string AsciiUpper(std::string text);

// Equal when they differ in ASCII letter case only.
bool SameTextAscii(std::string_view a, std::string_view b);
// Byte order after lowering ASCII letters: negative, 0 or positive.
int CompareTextAscii(std::string_view a, std::string_view b);
// Whether `text` holds `word`, ASCII letter case ignored.
bool ContainsTextAscii(std::string_view text, std::string_view word);

}  // namespace tarvelo::util
