// Adding folder entries and choosing their destination.
#include "folderlist/folder_adding.h"

#include <algorithm>

#include "platform/platform.h"
#include "profile/file_name_rules.h"
#include "profile/key_value_value.h"
#include "util/path_utils.h"

namespace tarvelo {

namespace {

// Turns folders that are picked, dropped or found under a parent into profile entries, and settles
// where their archives go. The functions that add selected folders, sub-folders or dropped names
// first call GetDestinationFolder, which may ask the user and then stores the answer in
// settings.LastDestinationFolder. Only then do they call AddFolderEntry, which checks the path and
// appends the entry. The order matters, because AddFolderEntry reads LastDestinationFolder for the
// last-chosen mode. A cancelled prompt ends the add before the profile is touched.
std::string StripTrailingNul(const std::string& name) {
    if (!name.empty() && name.back() == '\0') {
        return name.substr(0, name.size() - 1);
    }
    return name;
}

}  // namespace

void AddToFolderMRU(std::vector<std::string>& mru, const std::string& folder) {
    std::string folded = FoldKeyName(folder);
    auto same = std::find_if(mru.begin(), mru.end(),
                             [&](const std::string& item) { return FoldKeyName(item) == folded; });
    // The old entry goes before the new one is inserted, so choosing a known folder again moves it
    // to the top in its new spelling and the list does not grow.
    if (same != mru.end()) {
        mru.erase(same);
    }
    mru.insert(mru.begin(), folder);
    // The oldest entries sit at the back, so resize drops those: a new folder on a full list makes
    // 21 and the last one is cut.
    if (mru.size() > kFolderMRUMax) {
        mru.resize(kFolderMRUMax);
    }
}

std::string BrowseForFolder(Settings& settings, const FolderChooser& choose) {
    // Calling an empty std::function would throw, so a missing chooser counts as a cancelled
    // prompt.
    std::string folder = choose ? choose(settings.FolderMRU) : std::string();
    if (!folder.empty()) {
        AddToFolderMRU(settings.FolderMRU, folder);
    }
    return folder;
}

int32_t ChooseDestinationMode(DestinationChoice choice, const Settings& settings) {
    switch (choice) {
        case DestinationChoice::SourceFolder:
            return kDestinationSource;
        case DestinationChoice::ParentFolder:
            return kDestinationParent;
        case DestinationChoice::PromptForFolder:
            // The prompt has already stored its answer in LastDestinationFolder, so the
            // last-chosen mode picks it up.
            return kDestinationLastChosen;
        case DestinationChoice::Default:
            break;
    }
    int32_t mode = settings.DefaultDestinationFolder;
    // Only 0 to 2 can come from the setting. A stored 3 (kDestinationGiven) becomes 0, because no
    // caller text goes with a setting.
    return mode >= 0 && mode <= 2 ? mode : kDestinationLastChosen;
}

bool GetDestinationFolder(DestinationChoice choice, Settings& settings,
                          const FolderChooser& choose) {
    if (choice == DestinationChoice::SourceFolder || choice == DestinationChoice::ParentFolder) {
        return true;
    }
    // With Default, a setting of 1 or 2 skips the prompt, while 0 or an out-of-range value such as
    // 7 asks.
    if (choice == DestinationChoice::PromptForFolder ||
        ChooseDestinationMode(choice, settings) == kDestinationLastChosen) {
        std::string folder = BrowseForFolder(settings, choose);
        // Returning here keeps the previous LastDestinationFolder when the user cancels.
        if (folder.empty()) {
            return false;
        }
        settings.LastDestinationFolder = folder;
    }
    return true;
}

bool AddFolderEntry(Profile& profile, const std::string& path, int32_t nameMode,
                    const std::string& destination, int32_t mode, const Settings& settings) {
    if (!util::FolderExists(path)) {
        return false;
    }
    FolderEntry entry;
    entry.Folder = path;
    // Any nameMode other than kNameFromLastFolder uses the complete path.
    std::string name = nameMode == kNameFromLastFolder ? util::ExtractLastFolderName(path)
                                                       : util::RemoveTrailingBackslash(path);
    entry.ArchiveName = ConvertFileName(name, FileNameRules::FromSettings(settings));
    switch (mode) {
        case kDestinationSource:
            entry.DestinationFolder = path;
            break;
        case kDestinationParent:
            entry.DestinationFolder = util::ExtractParentFolder(path);
            break;
        case kDestinationGiven:
            entry.DestinationFolder = destination;
            break;
        // Catches kDestinationLastChosen and every value without a case of its own.
        default:
            entry.DestinationFolder = settings.LastDestinationFolder;
            break;
    }
    profile.Entries.push_back(std::move(entry));
    profile.IncrementChanges();
    return true;
}

bool AddSelectedFolder(Profile& profile, const std::string& path, DestinationChoice choice,
                       Settings& settings, const FolderChooser& choose) {
    if (!GetDestinationFolder(choice, settings, choose)) {
        return false;
    }
    // The given destination can stay empty because ChooseDestinationMode never returns
    // kDestinationGiven.
    return AddFolderEntry(profile, path, settings.DefaultArchiveName, std::string(),
                          ChooseDestinationMode(choice, settings), settings);
}

int AddAllSubFoldersOf(Profile& profile, const std::string& path, DestinationChoice choice,
                       Settings& settings, const FolderChooser& choose,
                       const std::optional<AddModes>& modes) {
    // The folder test comes first, so a missing folder returns 0 without asking the user anything.
    if (!util::FolderExists(path) || !GetDestinationFolder(choice, settings, choose)) {
        return 0;
    }
    std::string folder = util::AddTrailingBackslash(path);
    std::vector<platform::FileInfo> items;
    const uint32_t everything = platform::faReadOnly | platform::faHidden | platform::faSysFile |
                                platform::faDirectory | platform::faArchive;
    if (!platform::ListDirectory(folder, everything, items)) {
        return 0;
    }
    int added = 0;
    for (const platform::FileInfo& item : items) {
        // "." and ".." stand for the folder itself and its parent; without this test both would be
        // added as entries.
        if (!item.IsDirectory() || item.name == "." || item.name == "..") {
            continue;
        }
        bool ok = modes ? AddFolderEntry(profile, folder + item.name, modes->NameMode,
                                         modes->Destination, modes->Mode, settings)
                        : AddFolderEntry(profile, folder + item.name, settings.DefaultArchiveName,
                                         std::string(), ChooseDestinationMode(choice, settings),
                                         settings);
        // AddFolderEntry checks each folder again, so one that vanished after the listing is not
        // counted.
        added += ok ? 1 : 0;
    }
    return added;
}

std::optional<std::string> DroppedProfile(const std::vector<std::string>& names) {
    if (names.size() != 1) {
        return std::nullopt;
    }
    // The NUL must go before the extension test, or the last four characters of "a.kvf" plus NUL
    // would be "kvf" and the NUL.
    std::string name = StripTrailingNul(names[0]);
    // The size test protects the subtraction: for a three-character name it would wrap to a huge
    // position and substr would throw.
    if (name.size() >= 4 && FoldKeyName(name.substr(name.size() - 4)) == ".KVF") {
        return name;
    }
    return std::nullopt;
}

int AddDroppedFolders(Profile& profile, const std::vector<std::string>& names,
                      DestinationChoice choice, Settings& settings, const FolderChooser& choose) {
    if (!GetDestinationFolder(choice, settings, choose)) {
        return 0;
    }
    int added = 0;
    for (const std::string& name : names) {
        // Dropped files need no test here: AddFolderEntry refuses a path that is not an existing
        // folder, and the name then counts 0.
        added += AddFolderEntry(profile, StripTrailingNul(name), settings.DefaultArchiveName,
                                std::string(), ChooseDestinationMode(choice, settings), settings)
                     ? 1
                     : 0;
    }
    return added;
}

}  // namespace tarvelo
