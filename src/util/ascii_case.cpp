// ASCII letter case: upper and lower case copies and comparisons that ignore case.
#include "util/ascii_case.h"

namespace tarvelo::util {

// Changes or ignores the case of ASCII letters one byte at a time through the header's inline
// helpers; the substring search builds on the equality test, so both agree on which letters are
// the same.
std::string AsciiLower(std::string text) {
    for (char& c : text) {
        c = AsciiLowerChar(c);
    }
    return text;
}

std::string AsciiUpper(std::string text) {
    for (char& c : text) {
        c = AsciiUpperChar(c);
    }
    return text;
}

bool SameTextAscii(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (AsciiLowerChar(a[i]) != AsciiLowerChar(b[i])) {
            return false;
        }
    }
    return true;
}

int CompareTextAscii(std::string_view a, std::string_view b) {
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        // The unsigned cast makes bytes from 0x80 up sort after ASCII even where char is signed.
        const auto ca = static_cast<unsigned char>(AsciiLowerChar(a[i]));
        const auto cb = static_cast<unsigned char>(AsciiLowerChar(b[i]));
        if (ca != cb) {
            return ca < cb ? -1 : 1;
        }
    }
    // After an equal common part the shorter text sorts first, so "ab" comes before "ABC".
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

bool ContainsTextAscii(std::string_view text, std::string_view word) {
    if (word.size() > text.size()) {
        return false;
    }
    // An empty word is found at start 0, even in an empty text.
    for (size_t start = 0; start + word.size() <= text.size(); ++start) {
        if (SameTextAscii(text.substr(start, word.size()), word)) {
            return true;
        }
    }
    return false;
}

}  // namespace tarvelo::util
