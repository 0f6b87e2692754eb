// Clear-files rules: editing, the rule editor's checks, and ".kvl" rule lists.
#include "profile/clear_files_list.h"

#include <set>

#include "profile/key_value_store.h"
#include "profile/stored_keys.h"
#include "util/path_utils.h"

namespace tarvelo {

namespace {

// A rule list file: "FolderCount" rules, rule n as the keys "n" (path and mask) and "Daysn".
constexpr const char* kListCountKey = "FolderCount";
// Saving and loading share this table, so both use the same key for a field; rule 3 has its path
// under "3" and its age under "Days3".
const StoredKey<ClearFilesRule> kListKeys[] = {
    {"", TextKey<ClearFilesRule>{&ClearFilesRule::Path}},
    {"Days", TextKey<ClearFilesRule>{&ClearFilesRule::Days}},
};
std::span<const StoredKey<ClearFilesRule>> ListKeys() {
    return kListKeys;
}

}  // namespace

void SetClearFiles(Profile& profile, bool on) {
    profile.ClearFiles = on;
    profile.IncrementChanges();
}

void AddClearFilesRule(Profile& profile, const ClearFilesRule& rule) {
    profile.ClearFileRules.push_back(rule);
    profile.IncrementChanges();
}

int DeleteClearFilesRules(Profile& profile, const std::vector<size_t>& selected) {
    // The set drops duplicate indexes and sorts the rest. Erasing from the highest down keeps the
    // lower ones valid: with four rules and a selection of 1, 3, 1, rule 3 goes first, then rule
    // 1, and the result is 2.
    std::set<size_t> doomed(selected.begin(), selected.end());
    int removed = 0;
    for (auto it = doomed.rbegin(); it != doomed.rend(); ++it) {
        // An index past the end is skipped and counts neither as removed nor as a change.
        if (*it < profile.ClearFileRules.size()) {
            profile.ClearFileRules.erase(profile.ClearFileRules.begin() +
                                         static_cast<std::ptrdiff_t>(*it));
            profile.IncrementChanges();
            ++removed;
        }
    }
    return removed;
}

bool ReplaceClearFilesRule(Profile& profile, size_t index, const ClearFilesRule& rule) {
    if (index >= profile.ClearFileRules.size()) {
        return false;
    }
    if (profile.ClearFileRules[index] != rule) {
        profile.ClearFileRules[index] = rule;
        profile.IncrementChanges();
    }
    return true;
}

ClearFilesEditorValues EditorValuesFromRule(const ClearFilesRule& rule) {
    ClearFilesEditorValues values;
    values.Folder = rule.FolderPart();
    values.Mask = rule.MaskPart();
    // A rule whose Days is empty or "All" has no limit here, so the box stays unchecked and Days
    // stays 0.
    if (auto days = rule.DaysLimit()) {
        values.DaysChecked = true;
        values.Days = *days;
    }
    return values;
}

ClearFilesEditorProblem CheckClearFilesEditor(const ClearFilesEditorValues& values) {
    using Field = ClearFilesEditorProblem::Field;
    if (!util::FolderExists(values.Folder)) {
        return {Field::Folder, "The selected folder does not exist."};
    }
    if (values.Mask.empty()) {
        return {Field::Mask, "A mask is required."};
    }
    if (values.DaysChecked && values.Days <= 0) {
        return {Field::Days, "You have entered an invalid number of days (<= 0)."};
    }
    return {};
}

ClearFilesRule RuleFromEditorValues(const ClearFilesEditorValues& values) {
    ClearFilesRule rule;
    rule.Path = util::AddTrailingBackslash(values.Folder) + values.Mask;
    // Text such as "All" does not survive a trip through the editor; it comes back as an empty
    // Days, which also means no limit.
    rule.Days = values.DaysChecked ? std::to_string(values.Days) : std::string();
    return rule;
}

std::string CheckClearFilesListToSave(const std::vector<ClearFilesRule>& rules) {
    return rules.empty() ? "An empty folder list can not be saved." : std::string();
}

bool SaveClearFilesList(const std::vector<ClearFilesRule>& rules, const std::string& path,
                        std::string& error) {
    error = CheckClearFilesListToSave(rules);
    if (!error.empty()) {
        return false;
    }
    KeyValueStore store;
    if (!store.Load(path)) {
        error = store.Error();
        return false;
    }
    WriteRecords(store, kListCountKey, ListKeys(), rules);
    if (!store.Save(path)) {
        error = store.Error();
        return false;
    }
    return true;
}

bool LoadClearFilesList(Profile& profile, const std::string& path, std::string& error) {
    KeyValueStore store;
    if (!store.Load(path)) {
        error = store.Error();
        return false;
    }
    // Path stays empty in this default, so a rule without a path key is dropped by the erase
    // below.
    ClearFilesRule missing;
    missing.Days = "All";
    std::vector<ClearFilesRule> rules = ReadRecords(store, kListCountKey, ListKeys(), missing);
    std::erase_if(rules, [](const ClearFilesRule& rule) { return rule.Path.empty(); });
    // This check has to stay ahead of the loop that appends, so that a failure while reading
    // records leaves the profile untouched.
    if (store.Failed()) {
        error = store.ErrorWithFile();
        return false;
    }
    for (const ClearFilesRule& rule : rules) {
        AddClearFilesRule(profile, rule);
    }
    return true;
}

}  // namespace tarvelo
