// The clear-files rules of a profile: editing them, the rule editor's checks, and saved rule
// lists (".kvl" files).
#pragma once

#include <string>
#include <vector>

#include "profile/profile.h"

namespace tarvelo {

// Switching the feature on or off counts one change.
void SetClearFiles(Profile& profile, bool on);
// Adding and deleting rules count one change per rule; replacing a rule counts one when it
// differs (an edit the save question did not know of would be lost at close).
void AddClearFilesRule(Profile& profile, const ClearFilesRule& rule);
int DeleteClearFilesRules(Profile& profile, const std::vector<size_t>& selected);
bool ReplaceClearFilesRule(Profile& profile, size_t index, const ClearFilesRule& rule);

// What the rule editor shows and returns.
struct ClearFilesEditorValues {
    std::string Folder;
    std::string Mask = "*.*";
    bool DaysChecked = false;
    int Days = 0;
};

// The editor's start for an existing rule: folder and mask parts; the days box is checked only
// when Days is a whole number.
ClearFilesEditorValues EditorValuesFromRule(const ClearFilesRule& rule);
// The first of the editor's OK checks that fails: the field it is about and its warning.
struct ClearFilesEditorProblem {
    enum class Field { None, Folder, Mask, Days };
    Field At = Field::None;
    std::string Message;  // empty when every check passed

    bool Failed() const { return At != Field::None; }
};
// The editor's OK checks, in order: the folder exists, the mask is not empty, a checked age is
// at least one day.
ClearFilesEditorProblem CheckClearFilesEditor(const ClearFilesEditorValues& values);
// The rule made on OK: the folder with a trailing delimiter followed by the mask; Days in decimal
// when checked, else empty.
ClearFilesRule RuleFromEditorValues(const ClearFilesEditorValues& values);

// Why the rules cannot be saved as a list ("An empty folder list can not be saved."); empty
// when they can.
std::string CheckClearFilesListToSave(const std::vector<ClearFilesRule>& rules);
// Saves the rules to a ".kvl" file (keys FolderCount, n, Days`n`; other keys of an existing file
// survive). Refuses what CheckClearFilesListToSave refuses.
bool SaveClearFilesList(const std::vector<ClearFilesRule>& rules, const std::string& path,
                        std::string& error);
// Reads a ".kvl" file and appends its rules (missing Days`n`: "All"; empty paths skipped) to the
// profile, one change per rule. On a failure nothing is added.
bool LoadClearFilesList(Profile& profile, const std::string& path, std::string& error);

}  // namespace tarvelo
