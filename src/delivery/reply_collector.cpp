// Assembles the lines of a server's numbered replies (FTP and SMTP) into whole replies.
#include "delivery/reply_collector.h"

#include <cctype>

namespace tarvelo::delivery {

namespace {

int LeadingCode(const std::string& line) {
    if (line.size() < 3) {
        return 0;
    }
    for (int i = 0; i < 3; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(line[i]))) {
            return 0;
        }
    }
    return (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
}

}  // namespace

std::string StripLineEnd(std::string line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
        line.pop_back();
    }
    return line;
}

bool ReplyCollector::Add(const std::string& rawLine) {
    std::string line = StripLineEnd(rawLine);
    int code = LeadingCode(line);
    if (pending_.empty()) {
        firstCode_ = code;
    } else {
        pending_ += "\r\n";
    }
    pending_ += line;
    // A reply ends on a line with the opening code followed by a blank (or nothing); a line
    // without a code at the start of a reply is taken as a reply of its own.
    bool last = firstCode_ == 0 || (code == firstCode_ && (line.size() == 3 || line[3] == ' '));
    if (!last) {
        return false;
    }
    text_ = pending_;
    code_ = firstCode_;
    pending_.clear();
    firstCode_ = 0;
    return true;
}

void ReplyCollector::Clear() {
    pending_.clear();
    text_.clear();
    code_ = 0;
    firstCode_ = 0;
}

}  // namespace tarvelo::delivery
