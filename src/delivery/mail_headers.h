// Header texts of outgoing mail: dates, encoded subjects and address lists.
#pragma once

#include <ctime>
#include <string>
#include <vector>

namespace tarvelo::delivery {

// RFC 5322 date in local time with its offset: "Sat, 12 Dec 2026 22:45:11 +0100".
std::string MailDateHeader(std::time_t when);

// A header value on one line: line breaks and other control characters become blanks, and a
// text that is not pure ASCII is written as RFC 2047 UTF-8 Base64 encoded words.
std::string EncodeHeaderValue(const std::string& text);

// The addresses of a recipient field: split at "," and ";", blanks trimmed, "Name <a@b>" reduced
// to a@b. Returns false (with the offending part in `bad`) for an empty field or a part that is
// not a plain address (empty, blanks or control characters inside, angle brackets left over).
bool ParseRecipients(const std::string& field, std::vector<std::string>& addresses,
                     std::string& bad);

}  // namespace tarvelo::delivery
