// Text forms of KeyValueStore values: what Save writes and how Load recognises a value.
#include "profile/key_value_value.h"

#include "util/ascii_case.h"

#include <charconv>
#include <cstdio>
#include <ctime>

namespace tarvelo {

namespace {

// Converts stored values to and from the text after "=" in a file. EncodeStoredValue picks the
// form by type, while DecodeStoredValue has to infer the type from the look of the text, so the
// two must change together: a form written by one has to be recognised by the other. Number and
// date parsing report failure through an empty optional, and decoding answers that by keeping the
// text instead of failing. No state is kept between calls.
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Ignores the case of ASCII letters and fails when the text ends before the prefix does. Longer
// text still matches, so a caller wanting a whole word must check the length too.
bool StartsWithNoCase(const std::string& text, const char* prefix) {
    size_t i = 0;
    for (; prefix[i] != '\0'; ++i) {
        if (i >= text.size()) {
            return false;
        }
        char c = text[i];
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
        char p = prefix[i];
        if (p >= 'a' && p <= 'z') {
            p = static_cast<char>(p - 'a' + 'A');
        }
        if (c != p) {
            return false;
        }
    }
    return true;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

// The "text:" form: each "$" doubled and each control character as "$" plus two hex digits.
std::string EscapeControlText(const std::string& text) {
    static const char* kHex = "0123456789ABCDEF";
    std::string out = "text:\"";
    for (char c : text) {
        // Where char is signed, bytes from 128 up are negative and would pass for control
        // characters in the test below.
        auto u = static_cast<unsigned char>(c);
        if (c == '$') {
            out += "$$";
        } else if (u < 32) {
            out += '$';
            out += kHex[u >> 4];
            out += kHex[u & 15];
        } else {
            out += c;
        }
    }
    out += '"';
    return out;
}

// Undoes the "$" forms; a "$" not followed by "$" or two hex digits is kept as it is.
std::string UnescapeControlText(const std::string& body) {
    std::string out;
    for (size_t i = 0; i < body.size(); ++i) {
        // The pair is consumed at once, so its second "$" cannot start an escape of its own:
        // "$$09" gives "$09" and not a tab.
        if (body[i] == '$' && i + 1 < body.size() && body[i + 1] == '$') {
            out += '$';
            ++i;
        } else if (body[i] == '$' && i + 2 < body.size() && HexDigit(body[i + 1]) >= 0 &&
                   HexDigit(body[i + 2]) >= 0) {
            out += static_cast<char>(HexDigit(body[i + 1]) * 16 + HexDigit(body[i + 2]));
            i += 2;
        } else {
            out += body[i];
        }
    }
    return out;
}

// Accepts an optional sign, digits and at most one point, with at least one digit somewhere: "-.5"
// passes, "-" and "1.2.3" do not. hasSeparator tells the caller whether to parse a real or an
// integer and has meaning only when the result is true.
bool LooksNumeric(const std::string& text, bool& hasSeparator) {
    if (text.empty() || !(IsDigit(text[0]) || text[0] == '+' || text[0] == '-')) {
        return false;
    }
    bool digit = IsDigit(text[0]);
    hasSeparator = false;
    for (size_t i = 1; i < text.size(); ++i) {
        if (IsDigit(text[i])) {
            digit = true;
        } else if (text[i] == '.' && !hasSeparator) {
            hasSeparator = true;
        } else {
            return false;
        }
    }
    return digit;
}

}  // namespace

std::string FoldKeyName(const std::string& name) {
    return util::AsciiUpper(name);
}

std::optional<int64_t> ParseDecimal(const std::string& text, int64_t low, int64_t high) {
    const char* first = text.data();
    const char* last = text.data() + text.size();
    // from_chars takes a leading minus but no plus, so the plus is skipped by hand.
    if (first != last && *first == '+') {
        ++first;
        if (first != last && *first == '-') {
            return std::nullopt;  // "+-1" is no number
        }
    }
    int64_t value = 0;
    auto [end, ec] = std::from_chars(first, last, value);
    // Overflow shows up in ec and trailing characters in end: "12a" stops at the "a" and is
    // refused. Both low and high are themselves allowed.
    if (ec != std::errc() || end != last || first == last || value < low || value > high) {
        return std::nullopt;
    }
    return value;
}

std::string FormatStoreDateTime(DateTime time) {
    std::time_t t = std::chrono::system_clock::to_time_t(time);
    std::tm tm{};
#ifdef _WIN32
    localtime_s(&tm, &t);
#else
    localtime_r(&t, &tm);
#endif
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buffer;
}

std::optional<DateTime> ParseStoreDateTime(const std::string& text) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // Written by %n only if the scan gets that far, so it goes back to 0 before each shorter form
    // and no count is carried over from the form tried before.
    int consumed = 0;
    bool ok = false;
    // %n records how far each form got, so trailing text makes the parse fail.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%n", &year, &month, &day, &hour, &minute,
                    &second, &consumed) == 6 &&
        consumed == static_cast<int>(text.size())) {
        ok = true;
    } else if (second = 0, consumed = 0;
               std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d%n", &year, &month, &day, &hour,
                           &minute, &consumed) == 5 &&
               consumed == static_cast<int>(text.size())) {
        ok = true;
    } else if (hour = minute = 0, consumed = 0;
               std::sscanf(text.c_str(), "%4d-%2d-%2d%n", &year, &month, &day, &consumed) == 3 &&
               consumed == static_cast<int>(text.size())) {
        ok = true;
    }
    // The lower bounds matter because %2d accepts a sign: "2024--1-05" scans as month -1. The
    // month must be checked before it indexes kDays.
    if (!ok || year < 1 || month < 1 || month > 12 || hour < 0 || hour > 23 || minute < 0 ||
        minute > 59 || second < 0 || second > 59) {
        return std::nullopt;
    }
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // February 2024 gets 28 + 1 = 29 days, February 1900 only 28. The day is checked here because
    // mktime would not refuse 30 February but roll it over into March.
    int monthDays = kDays[month - 1] + (month == 2 && leap ? 1 : 0);
    if (day < 1 || day > monthDays) {
        return std::nullopt;
    }
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // A negative value lets mktime work out whether daylight saving time applies on that date; 0
    // would take a summer time for standard time.
    tm.tm_isdst = -1;
    std::time_t t = std::mktime(&tm);
    // The clock counts nanoseconds: years past 2262 (or before 1678) do not fit it.
    using Clock = std::chrono::system_clock;
    const auto limit = std::chrono::duration_cast<std::chrono::seconds>(Clock::duration::max());
    if (t == static_cast<std::time_t>(-1) || t > limit.count() || t < -limit.count()) {
        return std::nullopt;
    }
    return Clock::from_time_t(t);
}

// Numbers and date-times are written from text, not from integer, real or time, so code that
// changes one of those must set text as well. Booleans go by the flag alone.
std::string EncodeStoredValue(const StoredValue& value) {
    switch (value.type) {
        case StoredType::Integer:
        case StoredType::Int64:
        case StoredType::Float:
            return value.text;
        case StoredType::Boolean:
            return value.boolean ? "True" : "False";
        case StoredType::DateTime:
            return "date:" + value.text;
        case StoredType::Text:
            break;
    }
    const std::string& text = value.text;
    if (text.empty()) {
        return {};
    }
    for (char c : text) {
        if (static_cast<unsigned char>(c) < 32) {
            return EscapeControlText(text);
        }
    }
    // Always quoted, also when the text itself begins and ends with a double quote: reading
    // strips exactly one pair, so "C:\x.exe" /y "z" comes back whole.
    return "\"" + text + "\"";
}

// The order of the tests decides the type. Quotes come first, so 123 in quotes stays Text while a
// bare 123 becomes a number; what matches no form is kept whole as Text.
StoredValue DecodeStoredValue(const std::string& text) {
    StoredValue value;
    value.type = StoredType::Text;
    if (text.empty()) {
        return value;
    }
    // A lone quote is both front and back; the size test keeps it from being stripped as a pair.
    if (text.size() > 1 && text.front() == '"' && text.back() == '"') {
        value.text = text.substr(1, text.size() - 2);
        return value;
    }
    bool hasSeparator = false;
    if (LooksNumeric(text, hasSeparator)) {
        if (hasSeparator) {
            // The plus is dropped for from_chars only; value.text keeps it, so the number is
            // written back as it was read.
            std::string digits = text[0] == '+' ? text.substr(1) : text;
            double real = 0.0;
            auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), real);
            if (ec == std::errc() && end == digits.data() + digits.size()) {
                value.type = StoredType::Float;
                value.real = real;
                value.text = text;
                return value;
            }
        } else if (auto number = ParseDecimal(text, INT64_MIN, INT64_MAX)) {
            // 2147483647 is still Integer, 2147483648 becomes Int64.
            value.type = (*number >= INT32_MIN && *number <= INT32_MAX) ? StoredType::Integer
                                                                        : StoredType::Int64;
            value.integer = *number;
            value.text = text;
            return value;
        }
        value.text = text;  // out of every range: keep it as text
        return value;
    }
    if (StartsWithNoCase(text, "true") && text.size() == 4) {
        value.type = StoredType::Boolean;
        value.boolean = true;
        return value;
    }
    if (StartsWithNoCase(text, "false") && text.size() == 5) {
        value.type = StoredType::Boolean;
        value.boolean = false;
        return value;
    }
    if (StartsWithNoCase(text, "text:")) {
        std::string rest = text.substr(5);
        if (rest.size() > 1 && rest.front() == '"' && rest.back() == '"') {
            value.text = UnescapeControlText(rest.substr(1, rest.size() - 2));
        } else {
            value.text = UnescapeControlText(rest);  // unquoted: undo the escapes all the same
        }
        return value;
    }
    if (StartsWithNoCase(text, "date:")) {
        std::string rest = text.substr(5);
        // A date that does not parse, such as date:2023-02-29, falls through and is kept as Text
        // with its prefix.
        if (auto time = ParseStoreDateTime(rest)) {
            value.type = StoredType::DateTime;
            value.time = *time;
            value.text = rest;
            return value;
        }
    }
    value.text = text;
    return value;
}

}  // namespace tarvelo
