// Mask matching with stars, single-character wildcards and character sets.
#include "zip/select/zip_mask.h"

#include <vector>

#include "util/ascii_case.h"

namespace tarvelo::zip {

namespace {

// Matches names against masks in one forward scan that remembers a single way back, to the latest
// star. SetsClosed checks the mask beforehand and pairs each "<" with the next ">" just as
// MatchSet does, so a set reached by the scan has an end. Literal characters, set members and
// range bounds are compared in ASCII lower case.
char Lower(char c) {
    return util::AsciiLowerChar(c);
}

// Matches one character against the set that starts after "<" at mask[i]; returns the index
// after ">" in `next`, or false with next = npos when the set is not closed.
bool MatchSet(const std::string& mask, size_t i, char c, size_t& next) {
    size_t close = mask.find('>', i);
    if (close == std::string::npos) {
        next = std::string::npos;
        return false;
    }
    next = close + 1;
    bool negate = i < close && (mask[i] == '!' || mask[i] == '^');
    if (negate)
        ++i;
    bool in = false;
    unsigned char uc = static_cast<unsigned char>(Lower(c));
    for (size_t k = i; k < close; ++k) {
        unsigned char lo = static_cast<unsigned char>(Lower(mask[k]));
        // A dash makes a range only with a character on both sides: "<a-f>" is a range, while
        // "<a->" holds "a" and the dash itself.
        if (k + 2 < close && mask[k + 1] == '-') {
            unsigned char hi = static_cast<unsigned char>(Lower(mask[k + 2]));
            if (uc >= lo && uc <= hi)
                in = true;
            k += 2;
        } else if (uc == lo) {
            in = true;
        }
    }
    // An empty set "<>" therefore matches no character, and "<!>" matches any one character.
    return in != negate;
}

bool SetsClosed(const std::string& mask) {
    size_t pos = 0;
    while ((pos = mask.find('<', pos)) != std::string::npos) {
        size_t close = mask.find('>', pos);
        if (close == std::string::npos)
            return false;
        pos = close + 1;
    }
    return true;
}

}  // namespace

// Wider than what MatchMask treats as special: there "|" and a ">" outside a set are ordinary
// characters.
bool HasWildcards(const std::string& text) {
    return text.find_first_of("*?<>|") != std::string::npos;
}

bool MatchMask(const std::string& mask, const std::string& text) {
    if (mask == "*")
        return true;
    if (!SetsClosed(mask))
        return false;
    // Iterative matching with backtracking to the last star (linear in practice).
    size_t m = 0, t = 0;
    size_t starM = std::string::npos, starT = 0;
    while (t < text.size()) {
        if (m < mask.size() && mask[m] == '*') {
            starM = m++;
            starT = t;
            continue;
        }
        if (m < mask.size()) {
            if (mask[m] == '?') {
                ++m;
                ++t;
                continue;
            }
            if (mask[m] == '<') {
                size_t next;
                if (MatchSet(mask, m + 1, text[t], next)) {
                    m = next;
                    ++t;
                    continue;
                }
            } else if (Lower(mask[m]) == Lower(text[t])) {
                ++m;
                ++t;
                continue;
            }
        }
        if (starM == std::string::npos)
            return false;
        // Lets the star take one more character and tries again. For "*ab" on "aab", "b" fails
        // against the second "a"; the scan resumes with "ab" at index 1 and matches.
        m = starM + 1;
        t = ++starT;
    }
    // The text is used up, so only stars, which can match nothing, may remain.
    while (m < mask.size() && mask[m] == '*')
        ++m;
    return m == mask.size();
}

}  // namespace tarvelo::zip
