// Header texts of outgoing mail: dates, encoded subjects and address lists.
#include "delivery/mail_headers.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/platform.h"
#include "util/text_format.h"

namespace tarvelo::delivery {

namespace {

using util::Trim;

// Indexed by tm_wday (0 is Sunday) and, below, tm_mon (0 is January). Fixed English names keep the
// date header independent of the program's locale.
const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Three bytes form a 24-bit number that is cut into four 6-bit indexes. A remainder of one or two
// bytes is filled with zero bits and padded with "=": "Ma" gives indexes 19, 22 and 4, so "TWE=".
// The casts to uint8_t keep bytes above 127 from being sign-extended into the other bits.
std::string Base64(const std::string& data) {
    static const char* alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    for (; i + 2 < data.size(); i += 3) {
        uint32_t v = (static_cast<uint8_t>(data[i]) << 16) |
                     (static_cast<uint8_t>(data[i + 1]) << 8) | static_cast<uint8_t>(data[i + 2]);
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        out += alphabet[(v >> 6) & 63];
        out += alphabet[v & 63];
    }
    if (i + 1 == data.size()) {
        uint32_t v = static_cast<uint8_t>(data[i]) << 16;
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        out += "==";
    } else if (i + 2 == data.size()) {
        uint32_t v =
            (static_cast<uint8_t>(data[i]) << 16) | (static_cast<uint8_t>(data[i + 1]) << 8);
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        out += alphabet[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

}  // namespace

std::string MailDateHeader(std::time_t when) {
    std::tm local{};
    platform::ToLocalTime(when, local);
    long offset = platform::UtcOffsetMinutes(local);
    // The sign is taken before labs, so that hours and minutes are split from a positive number:
    // -90 becomes "-0130".
    char sign = offset < 0 ? '-' : '+';
    offset = std::labs(offset);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%s, %02d %s %04d %02d:%02d:%02d %c%02ld%02ld",
                  kDays[local.tm_wday], local.tm_mday, kMonths[local.tm_mon], local.tm_year + 1900,
                  local.tm_hour, local.tm_min, local.tm_sec, sign, offset / 60, offset % 60);
    return buffer;
}

std::string EncodeHeaderValue(const std::string& text) {
    std::string clean = text;
    bool ascii = true;
    for (auto& c : clean) {
        auto u = static_cast<unsigned char>(c);
        // Covers tabs as well as CR and LF. Without this, a line break in a subject could start a
        // further header line.
        if (u < 32 || u == 127) {
            c = ' ';
        } else if (u >= 128) {
            ascii = false;
        }
    }
    if (ascii) {
        return clean;
    }
    // Encoded words of at most 45 input bytes (60 Base64 characters), never splitting a UTF-8
    // sequence, joined by folding white space as RFC 2047 asks.
    std::string out;
    size_t pos = 0;
    while (pos < clean.size()) {
        size_t end = std::min(clean.size(), pos + 45);
        // `end` is the first byte of the next word, so it moves back while it points at a
        // continuation byte. If a two-byte character occupies bytes 44 and 45, `end` goes from 45
        // to 44 and the whole character opens the next word.
        while (end < clean.size() && end > pos &&
               (static_cast<unsigned char>(clean[end]) & 0xC0) == 0x80) {
            --end;
        }
        if (!out.empty()) {
            // Readers drop the white space between neighbouring encoded words, so the fold adds no
            // blank to the decoded text.
            out += "\r\n ";
        }
        out += "=?UTF-8?B?" + Base64(clean.substr(pos, end - pos)) + "?=";
        pos = end;
    }
    return out;
}

bool ParseRecipients(const std::string& field, std::vector<std::string>& addresses,
                     std::string& bad) {
    addresses.clear();
    size_t pos = 0;
    // `<=` gives an empty field, or the end of "a@b;", one more pass with an empty part. After the
    // last part `pos` is size + 1, which ends the loop.
    while (pos <= field.size()) {
        size_t end = field.find_first_of(",;", pos);
        std::string part = Trim(field.substr(pos, end == std::string::npos ? end : end - pos));
        pos = end == std::string::npos ? field.size() + 1 : end + 1;
        if (part.empty()) {
            continue;  // "a@b;" and "a@b, ,c@d" are fine
        }
        // The control character check covers the whole part, display name included, before the
        // name is cut off.
        bool ok = true;
        for (char c : part) {
            auto u = static_cast<unsigned char>(c);
            if (u < 32 || u == 127) {
                ok = false;  // a line break would let the field add SMTP commands
            }
        }
        size_t open = part.find('<');
        size_t close = part.rfind('>');
        std::string address = part;
        // Brackets count only when the ">" closes the part. In "Ann <a@b> x" the address stays the
        // whole text, and the check below rejects it for its blanks and brackets.
        if (open != std::string::npos && close != std::string::npos && close > open &&
            close + 1 == part.size()) {
            address = Trim(part.substr(open + 1, close - open - 1));
        }
        ok = ok && !address.empty();
        for (char c : address) {
            if (c == ' ' || c == '\t' || c == '<' || c == '>') {
                ok = false;
            }
        }
        // The first bad part ends the parsing; `addresses` may by then hold the parts before it,
        // so callers must look at the result first.
        if (!ok) {
            bad = part;
            return false;
        }
        addresses.push_back(address);
    }
    // Reached with nothing collected when the field held only separators and blanks, such as " ;
    // ,".
    if (addresses.empty()) {
        bad = field;
        return false;
    }
    return true;
}

}  // namespace tarvelo::delivery
