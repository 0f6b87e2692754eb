// Text and number formatting.
#include "util/text_format.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <locale>

namespace tarvelo::util {

namespace {

// Inserts the locale's thousands separator into a string of digits; the last group size of
// the locale's grouping repeats.
std::string GroupDigits(const std::string& digits, const std::numpunct<char>& punct) {
    const std::string grouping = punct.grouping();
    std::string out = digits;
    size_t pos = digits.size();
    // With a grouping of "\3", "1234567" is cut at 4 and then at 1, giving "1,234,567". An empty
    // grouping skips the loop.
    for (size_t index = 0; !grouping.empty(); ++index) {
        char size = grouping[std::min(index, grouping.size() - 1)];
        // A size of zero or less, or CHAR_MAX, means no further grouping. The test on `pos` keeps
        // a separator from landing before the first digit, so "123" stays whole.
        if (size <= 0 || size == CHAR_MAX || pos <= static_cast<size_t>(size)) {
            break;
        }
        pos -= static_cast<size_t>(size);
        // Working from the right keeps `pos` valid, since an insertion shifts only the characters
        // after it.
        out.insert(pos, 1, punct.thousands_sep());
    }
    return out;
}

// "#,##0" or "#,##0.00" of a value already scaled to hundredths when `decimals` is true.
std::string FormatNumber(int64_t value, bool decimals) {
    const auto& punct = std::use_facet<std::numpunct<char>>(std::locale());
    bool negative = value < 0;
    // Negating in unsigned arithmetic gives the lowest int64_t its magnitude of 2^63, where a
    // signed negation would overflow.
    uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    std::string text;
    if (decimals) {
        uint64_t cents = magnitude % 100;
        text = GroupDigits(std::to_string(magnitude / 100), punct) + punct.decimal_point() +
               static_cast<char>('0' + cents / 10) + static_cast<char>('0' + cents % 10);
    } else {
        text = GroupDigits(std::to_string(magnitude), punct);
    }
    return negative ? "-" + text : text;
}

std::string TwoDigits(int64_t value) {
    std::string digits = std::to_string(value < 0 ? -value : value);
    if (digits.size() < 2) {
        digits.insert(0, 2 - digits.size(), '0');
    }
    return value < 0 ? "-" + digits : digits;
}

}  // namespace

bool EndsWithStr(const std::string& text, const std::string& tail) {
    // The length test must come first, or the unsigned subtraction would wrap. An empty tail
    // matches every text.
    return tail.size() <= text.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

std::string WrapAtColumn(const std::string& text, int width) {
    if (width < 1) {
        return text;
    }
    const size_t limit = static_cast<size_t>(width);
    std::string result;
    size_t start = 0;
    // Each pass consumes at most `limit` characters while more than that remain, so `start` cannot
    // pass the end and the subtraction cannot wrap.
    while (text.size() - start > limit) {
        // Right-most blank among the first `width` characters of the rest.
        size_t blank = std::string::npos;
        // `i` counts from one because an unsigned index could not fall below zero to end the loop.
        for (size_t i = limit; i >= 1; --i) {
            if (text[start + i - 1] == ' ') {
                blank = start + i - 1;
                break;
            }
        }
        if (blank == std::string::npos) {
            result += text.substr(start, limit) + "\r\n";  // no blank: cut the word
            start += limit;
        } else {
            result += text.substr(start, blank - start) + "\r\n";
            // "aaa bb cc" at width 6 breaks at index 3, though "aaa bb" would fit: the blank after
            // it lies outside the six characters searched.
            start = blank + 1;
        }
    }
    return result + text.substr(start);
}

std::string SecondsToHMS(int64_t seconds) {
    return TwoDigits(seconds / 3600) + ":" + TwoDigits((seconds % 3600) / 60) + ":" +
           TwoDigits(seconds % 60);
}

std::string FormatByteSize(int64_t bytes) {
    constexpr int64_t kKB = 1024;
    constexpr int64_t kMB = kKB * 1024;
    constexpr int64_t kGB = kMB * 1024;
    auto hundredths = [bytes](int64_t unit) {
        // Scaling in double keeps the factor of 100 from overflowing int64_t. 1536 bytes give 150
        // hundredths, shown as "1.50KB".
        return static_cast<int64_t>(
            std::llround(static_cast<double>(bytes) * 100.0 / static_cast<double>(unit)));
    };
    // The comparisons are strict, so exactly 1 GB is still shown as "1,024.00MB".
    if (bytes > kGB) {
        return FormatNumber(hundredths(kGB), true) + "GB";
    }
    if (bytes > kMB) {
        return FormatNumber(hundredths(kMB), true) + "MB";
    }
    if (bytes <= kKB) {
        return FormatNumber(bytes, false) + "B";
    }
    return FormatNumber(hundredths(kKB), true) + "KB";
}

std::string Trim(const std::string& text) {
    size_t begin = 0;
    size_t end = text.size();
    // Without the cast, bytes from 0x80 up, as in UTF-8 text, would be negative where char is
    // signed and be trimmed as blanks.
    while (begin < end && static_cast<unsigned char>(text[begin]) <= ' ') {
        ++begin;
    }
    while (end > begin && static_cast<unsigned char>(text[end - 1]) <= ' ') {
        --end;
    }
    return text.substr(begin, end - begin);
}

}  // namespace tarvelo::util
