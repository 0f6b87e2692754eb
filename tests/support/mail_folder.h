// Reads back the messages that the test SMTP server stored in its folder.
#pragma once

#include <string>
#include <vector>

namespace tarvelo::test {

struct StoredMail {
    std::string envelopeFrom;
    std::vector<std::string> envelopeTo;
    std::string subject, from, to, date;
    std::string body;  // the decoded plain-text part
    std::vector<std::string> attachmentNames;
    std::vector<std::string> attachments;  // decoded bytes, in the same order
    std::string raw;                       // the message as the server received it
};

// Every message in `folder`, in the order received (decoded with Python's email package).
std::vector<StoredMail> ReadStoredMails(const std::string& folder);

}  // namespace tarvelo::test
