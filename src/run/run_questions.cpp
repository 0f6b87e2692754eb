// Questions during a run, and the log note when no one was there to answer them.
#include "run/run_questions.h"

namespace tarvelo::run {

std::string DefaultAnswerNote(const std::string& question, bool answer) {
    return std::string("No one to answer, took the default answer ") + (answer ? "Yes" : "No") +
           ": " + question;
}

bool AskQuestion(RunHost& host, RunLog& log, const std::string& question, bool defaultYes) {
    const bool answer = host.AskYesNo(question, defaultYes);
    if (host.AnswersByDefault()) {
        log.LogLine(DefaultAnswerNote(question, answer));
    }
    return answer;
}

}  // namespace tarvelo::run
