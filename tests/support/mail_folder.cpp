// Reads back the messages that the test SMTP server stored in its folder.
#include "support/mail_folder.h"

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <stdexcept>

#include "support/test_support.h"

namespace tarvelo::test {

namespace {

// A line end at the end of the text adds no empty last line, and an empty text gives an empty
// list. Only the "\n" is cut off.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

}  // namespace

std::vector<StoredMail> ReadStoredMails(const std::string& folder) {
    namespace fs = std::filesystem;
    std::vector<std::string> bases;
    for (const auto& item : fs::directory_iterator(folder)) {
        if (item.path().extension() == ".env") {
            // The path without its extension is the base shared by a message's files: for "m1.env"
            // it is "m1", which leads to "m1.eml" and the folder "m1.parts".
            bases.push_back((item.path().parent_path() / item.path().stem()).string());
        }
    }
    // A directory is listed in no particular order. The sort compares text, so the stored names
    // must sort in the order received: "10" would come before "9".
    std::sort(bases.begin(), bases.end());
    const std::string dump = std::string(TARVELO_SOURCE_DIR) + "/tests/delivery/mail_dump.py";
    std::vector<StoredMail> mails;
    for (const auto& base : bases) {
        StoredMail mail;
        auto envelope = Lines(ReadFile(base + ".env"));
        // The first line is the sender and the rest are recipients. An empty envelope has no first
        // line to skip, so both stay empty.
        if (!envelope.empty()) {
            mail.envelopeFrom = envelope.front();
            mail.envelopeTo.assign(envelope.begin() + 1, envelope.end());
        }
        mail.raw = ReadFile(base + ".eml");
        const std::string parts = base + ".parts";
        // The script decodes the message into the parts folder, so it has to succeed before the
        // reads below.
        auto result = RunShell(ShellQuote(SystemPython()) + " " + ShellQuote(dump) + " " +
                               ShellQuote(base + ".eml") + " " + ShellQuote(parts));
        if (result.exitCode != 0) {
            throw std::runtime_error("cannot decode " + base + ".eml: " + result.output);
        }
        mail.subject = ReadFile(parts + "/subject");
        mail.from = ReadFile(parts + "/from");
        mail.to = ReadFile(parts + "/to");
        mail.date = ReadFile(parts + "/date");
        mail.body = ReadFile(parts + "/body");
        mail.attachmentNames = Lines(ReadFile(parts + "/attachments"));
        // Attachment files count from 1, the names from 0: "attach-1" belongs to the first name.
        for (size_t n = 1; n <= mail.attachmentNames.size(); ++n) {
            mail.attachments.push_back(ReadFile(parts + "/attach-" + std::to_string(n)));
        }
        mails.push_back(std::move(mail));
    }
    return mails;
}

}  // namespace tarvelo::test
