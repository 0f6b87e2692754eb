// File-name rules: ValidateFileName, ConvertFileName and FileMaskToSL.
#include "profile/file_name_rules.h"

#include "profile/settings.h"

namespace tarvelo {

namespace {

// Turns free text into names fit for files and takes mask lists apart. ConvertFileName first runs
// ValidateFileName and then applies the blank and case options, following the rules that
// FromSettings copies out of the settings. The replacing goes through ReplaceAll, which steps past
// each inserted text, so a replacement that contains the searched text cannot loop; `from` must
// not be empty.
void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
    size_t pos = 0;
    while ((pos = text.find(from, pos)) != std::string::npos) {
        text.replace(pos, from.size(), to);
        pos += to.size();
    }
}

const char kInvalidCharacters[] = "\\/:*?\"<>|";

}  // namespace

FileNameRules FileNameRules::FromSettings(const Settings& settings) {
    FileNameRules rules;
    rules.ReplaceInvalidCharacterWith = settings.ReplaceInvalidCharacterWith;
    rules.SpacesToUnderscores = settings.SpacesToUnderscores;
    rules.LowercaseFilenames = settings.LowercaseFilenames;
    return rules;
}

std::string ValidateFileName(const std::string& text, const std::string& replacement) {
    std::string result = text;
    // This has to precede the single characters: "D:\a\b" gives "D_a_b" with R "_", where
    // replacing ":" and "\" one by one would give "D__a_b".
    ReplaceAll(result, ":\\", replacement);
    ReplaceAll(result, "\\\\", "");
    for (const char* c = kInvalidCharacters; *c != '\0'; ++c) {
        ReplaceAll(result, std::string(1, *c), replacement);
    }
    return result;
}

std::string ConvertFileName(const std::string& text, const FileNameRules& rules) {
    std::string result = ValidateFileName(text, rules.ReplaceInvalidCharacterWith);
    if (rules.SpacesToUnderscores) {
        ReplaceAll(result, " ", rules.ReplaceInvalidCharacterWith);
    }
    if (rules.LowercaseFilenames) {
        for (char& c : result) {
            if (c >= 'A' && c <= 'Z') {
                c = static_cast<char>(c - 'A' + 'a');
            }
        }
    }
    return result;
}

std::vector<std::string> FileMaskToSL(const std::string& masks) {
    std::vector<std::string> list;
    bool blank = true;
    for (char c : masks) {
        // The cast keeps bytes from 0x80 up, which a signed char holds as negative, from counting
        // as blank.
        blank = blank && static_cast<unsigned char>(c) <= ' ';
    }
    if (blank) {
        return list;
    }
    size_t start = 0;
    while (start < masks.size()) {
        size_t end = masks.find(';', start);
        if (end == std::string::npos) {
            end = masks.size();
        }
        // ";" alone is not blank and yields one empty piece; "a;;b;" yields "a", "" and "b".
        list.push_back(masks.substr(start, end - start));
        start = end + 1;
    }
    return list;
}

bool HasInvalidFileNameCharacter(const std::string& text) {
    return text.find_first_of(kInvalidCharacters) != std::string::npos;
}

}  // namespace tarvelo
