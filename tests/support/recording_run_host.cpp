// A RunHost for tests: records log lines and boxes, answers questions from a script.
#include "support/recording_run_host.h"

#include "run/profile_changes.h"

namespace tarvelo::test {

// The question is recorded before the answer is chosen, so unscripted ones are seen too. With
// answers {false}, the first question gets false and later ones get their own default.
bool RecordingRunHost::AskYesNo(const std::string& question, bool defaultYes) {
    questions.push_back(question);
    if (answers.empty()) {
        return defaultYes;
    }
    const bool answer = answers.front();
    answers.pop_front();
    return answer;
}

// A stamp is known by its shape alone: digits at 0 to 7 except for colons at 2 and 5, then a space
// at 8. "12:34:56 text" becomes "text". The range of the digits is not checked, so a plain line
// that starts in this shape is cut too.
std::vector<std::string> RecordingRunHost::Messages() const {
    auto isStamp = [](const std::string& text) {
        // This keeps the indexes up to 8 below within the text.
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

void RecordingRunHost::ArchiveNameCleaned(size_t row, const std::string& archiveName) {
    profileEvents.push_back("cleaned " + std::to_string(row) + " " + archiveName);
    if (owner != nullptr) {
        run::ApplyArchiveNameCleaned(*owner, row, archiveName);
    }
}

// Any option other than AlwaysSaveAbsolutePath is recorded as "?".
void RecordingRunHost::OptionAdjusted(run::AdjustedOption option, bool value) {
    profileEvents.push_back(
        std::string("option ") +
        (option == run::AdjustedOption::AlwaysSaveAbsolutePath ? "absolute" : "?") + " " +
        (value ? "1" : "0"));
    if (owner != nullptr) {
        run::ApplyOptionAdjusted(*owner, option, value);
    }
}

void RecordingRunHost::RunStarted() {
    profileEvents.push_back("started");
    if (owner != nullptr) {
        run::ApplyRunStarted(*owner);
    }
}

// The result has to be applied before the entries are saved, or the save would hold the old
// values. The text from the save goes back to the run; without an owner nothing is saved and the
// text is empty.
std::string RecordingRunHost::EntryFinished(const run::EntryResult& result) {
    profileEvents.push_back("finished " + std::to_string(result.row) + " " + result.ArchiveName +
                            " " + result.LastSuccess);
    if (owner == nullptr) {
        return {};
    }
    run::ApplyEntryResult(*owner, result);
    return run::SaveEntriesAfterEntry(*owner);
}

void RecordingRunHost::RunCompleted() {
    profileEvents.push_back("completed");
    if (owner != nullptr) {
        run::ApplyRunCompleted(*owner);
    }
}

}  // namespace tarvelo::test
