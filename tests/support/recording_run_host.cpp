// A RunHost for tests: records log lines and boxes, answers questions from a script.
#include "support/recording_run_host.h"

namespace tarvelo::test {

bool RecordingRunHost::AskYesNo(const std::string& question, bool defaultYes) {
    questions.push_back(question);
    if (answers.empty()) {
        return defaultYes;
    }
    const bool answer = answers.front();
    answers.pop_front();
    return answer;
}

std::vector<std::string> RecordingRunHost::Messages() const {
    auto isStamp = [](const std::string& text) {
        if (text.size() < 9)
            return false;
        for (size_t i = 0; i < 8; ++i) {
            const bool colon = (i == 2 || i == 5);
            if (colon ? text[i] != ':' : (text[i] < '0' || text[i] > '9'))
                return false;
        }
        return text[8] == ' ';
    };
    std::vector<std::string> messages;
    for (const run::LogEntry& line : lines) {
        messages.push_back(isStamp(line.text) ? line.text.substr(9) : line.text);
    }
    return messages;
}

}  // namespace tarvelo::test
