// Texts the run shares between its phases and the pre-flight check.
#pragma once

#include <ctime>
#include <string>

namespace tarvelo::run {

inline constexpr const char* kNoArchiverMessage =
    "No archive format selected, check the archiving options.";
inline constexpr const char* kExternalAbortMessage =
    "Aborted due to error in external application or because external program was aborted.";
inline constexpr const char* kVerificationLabel = "Verification progress";
inline constexpr const char* kResettingAttributesLabel = "Resetting archive attributes";
// A password written in clear where its stored form belongs (it reads as an empty one).
inline constexpr const char* kFTPPasswordNotStoredMessage =
    "The FTP password (FTPPass) of the profile is not in the stored form; replace it with what "
    "\"tarvelo-run --obscure-password -\" prints for it";
inline constexpr const char* kSMTPPasswordNotStoredMessage =
    "The SMTP password (SMTPPassword) of the settings is not in the stored form; replace it with "
    "what \"tarvelo-run --obscure-password -\" prints for it";

// Empty when the archive name (with the run's stamp added) and the destination folder (with
// "%date%" replaced) of the entry that archives `folder` hold no control character; else the
// message that names the entry and what is wrong, the characters shown as $hh.
std::string ControlCharacterProblem(const std::string& folder, const std::string& archiveName,
                                    const std::string& destination);

// Replaces every "%date%" (any letter case) by `stamp`.
std::string ReplaceDateToken(const std::string& text, const std::string& stamp);

// The log line for a message of the ZIP engine (its id and up to two texts): a sentence that
// names the file or entry, never a bare number.
std::string EngineMessageLine(int id, const std::string& text, const std::string& detail);

// The system's default date-time text ("yyyy-mm-dd hh:nn:ss", local time).
std::string DefaultDateTimeText(std::time_t when);

}  // namespace tarvelo::run
