// Assembles the lines of a server's numbered replies (FTP and SMTP) into whole replies.
#pragma once

#include <string>

namespace tarvelo::delivery {

// FTP and SMTP replies are one or more lines; the last line starts with three digits and a
// blank ("250 OK"), the earlier ones with three digits and a dash ("250-PIPELINING") or, for
// FTP, anything at all. Feed lines in order; Add returns true when a reply is complete.
class ReplyCollector {
  public:
    bool Add(const std::string& line);
    // The complete reply, its lines joined by CR LF, and its code (0 when it had none).
    const std::string& Text() const { return text_; }
    int Code() const { return code_; }
    void Clear();

  private:
    std::string pending_;
    std::string text_;
    int code_ = 0;
    int firstCode_ = 0;
};

// Strips trailing CR and LF characters.
std::string StripLineEnd(std::string line);

}  // namespace tarvelo::delivery
