// File-name rules for archive names and date stamps, and splitting ";"-separated mask lists.
#pragma once

#include <string>
#include <vector>

namespace tarvelo {

struct Settings;

// The settings that shape archive names.
struct FileNameRules {
    std::string ReplaceInvalidCharacterWith = "_";  // R
    bool SpacesToUnderscores = true;
    bool LowercaseFilenames = false;

    static FileNameRules FromSettings(const Settings& settings);
};

// Replaces what may not appear in a file name: every ":\" by R (C:\Data -> C_Data), removes
// every "\\" pair, then every one of \ / : * ? " < > | by R, in that order.
std::string ValidateFileName(const std::string& text, const std::string& replacement);

// ValidateFileName, then blanks by R when SpacesToUnderscores, then ASCII A-Z lower-cased when
// LowercaseFilenames.
std::string ConvertFileName(const std::string& text, const FileNameRules& rules);

// Splits a ";"-separated mask text: empty list when the text is blank; otherwise every piece in
// order, untrimmed, empty pieces between two ";" included, nothing after a trailing ";".
std::vector<std::string> FileMaskToSL(const std::string& masks);

// True when `text` holds one of the nine characters \ / : * ? " < > | .
bool HasInvalidFileNameCharacter(const std::string& text);

}  // namespace tarvelo
