// Removes passwords from text on its way into the run log.
#include "delivery/secret_filter.h"

#include "util/ascii_case.h"

namespace tarvelo::delivery {

namespace {

constexpr const char* kMask = "********";
constexpr size_t kMinimumMaskedLength = 4;

bool StartsWithWord(const std::string& line, size_t pos, const char* word) {
    size_t i = 0;
    for (; word[i] != '\0'; ++i) {
        if (pos + i >= line.size() || util::AsciiUpperChar(line[pos + i]) != word[i]) {
            return false;
        }
    }
    return pos + i == line.size() || line[pos + i] == ' ';
}

// "PASS x" -> "PASS ********"; "AUTH PLAIN x" -> "AUTH PLAIN ********" (the mechanism name
// stays, it tells what happened without saying anything secret).
std::string MaskCommandLine(const std::string& line) {
    size_t start = line.find_first_not_of(' ');
    if (start == std::string::npos) {
        return line;
    }
    if (StartsWithWord(line, start, "PASS") || StartsWithWord(line, start, "ACCT")) {
        return line.substr(0, start + 4) + " " + kMask;
    }
    if (StartsWithWord(line, start, "AUTH")) {
        size_t mechStart = line.find_first_not_of(' ', start + 4);
        if (mechStart == std::string::npos) {
            return line;
        }
        size_t mechEnd = line.find(' ', mechStart);
        if (mechEnd == std::string::npos) {
            return line;
        }
        return line.substr(0, mechEnd) + " " + kMask;
    }
    return line;
}

}  // namespace

void SecretFilter::AddSecret(const std::string& secret) {
    // Masking every "a" of a log for the password "a" would hide the log, not the password:
    // very short secrets are left to the command masking above.
    if (secret.size() >= kMinimumMaskedLength) {
        secrets_.push_back(secret);
    }
}

std::string SecretFilter::Filter(const std::string& text) const {
    std::string result;
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        std::string line =
            text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        result += MaskCommandLine(line);
        if (end == std::string::npos) {
            break;
        }
        result += '\n';
        pos = end + 1;
    }
    for (const auto& secret : secrets_) {
        for (size_t at = result.find(secret); at != std::string::npos;
             at = result.find(secret, at + 1)) {
            result.replace(at, secret.size(), kMask);
        }
    }
    return result;
}

}  // namespace tarvelo::delivery
