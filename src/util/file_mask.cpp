// File-name mask matching with "*" and "?".
#include "util/file_mask.h"

#include "util/ascii_case.h"

namespace tarvelo::util {

namespace {

// Matches a file name against a mask in one walk over both strings that returns to the latest star
// when it gets stuck, and tries a name without a dot again with one added.
bool SameLetter(char a, char b) {
    return AsciiLowerChar(a) == AsciiLowerChar(b);
}

// Iterative wildcard match with one backtracking point (the last star), linear in practice.
bool Match(const std::string& name, const std::string& mask) {
    size_t n = 0;
    size_t m = 0;
    size_t starMask = std::string::npos;
    size_t starName = 0;
    while (n < name.size()) {
        if (m < mask.size() &&
            (mask[m] == '?' || (mask[m] != '*' && SameLetter(mask[m], name[n])))) {
            ++n;
            ++m;
        } else if (m < mask.size() && mask[m] == '*') {
            starMask = m++;
            starName = n;
        } else if (starMask != std::string::npos) {
            // Lets the star take one more character and retries the mask after it: for "aab"
            // against "*ab" the star grows from nothing to "a".
            m = starMask + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    // Stars left over match the empty rest, so "a*" matches "a".
    while (m < mask.size() && mask[m] == '*') {
        ++m;
    }
    return m == mask.size();
}

}  // namespace

bool MatchesFileMask(const std::string& name, const std::string& mask) {
    if (Match(name, mask)) {
        return true;
    }
    return name.find('.') == std::string::npos && Match(name + ".", mask);
}

}  // namespace tarvelo::util
