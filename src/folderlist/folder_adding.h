// Adding folder entries: one folder, all sub-folders of a folder, dropped names; choosing the
// destination of new entries and the recent destination folders (FolderMRU).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "profile/profile.h"
#include "profile/settings.h"

namespace tarvelo {

// ArchiveNameMode: how a new entry's archive name is made.
enum ArchiveNameMode : int32_t { kNameFromCompletePath = 0, kNameFromLastFolder = 1 };

// DestinationMode: where a new entry's archive goes.
enum DestinationMode : int32_t {
    kDestinationLastChosen = 0,  // LastDestinationFolder
    kDestinationSource = 1,      // the folder itself
    kDestinationParent = 2,      // its parent folder
    kDestinationGiven = 3,       // a folder given by the caller
};

// The destination choice of the main window's menu; Default follows the
// DefaultDestinationFolder setting.
enum class DestinationChoice { Default, SourceFolder, ParentFolder, PromptForFolder };

// Asks the user for a destination folder, offering the recent ones (most recent first); returns
// the chosen text or empty text when cancelled.
using FolderChooser = std::function<std::string(const std::vector<std::string>& recent)>;

inline constexpr size_t kFolderMRUMax = 20;

// Puts `folder` at the top of `mru`, removing an equal entry (letter case ignored) first, and
// keeps at most 20 entries.
void AddToFolderMRU(std::vector<std::string>& mru, const std::string& folder);

// The destination browser: asks `choose` and, when a folder comes back, adds it to FolderMRU.
std::string BrowseForFolder(Settings& settings, const FolderChooser& choose);

// The DestinationMode an add uses for `choice` (Default: the setting, 0 when out of range).
int32_t ChooseDestinationMode(DestinationChoice choice, const Settings& settings);

// Settles the destination before an add: true at once for source or parent folder (by choice
// or setting); otherwise asks through BrowseForFolder and stores the answer in
// LastDestinationFolder. False (cancelled) means nothing is added.
bool GetDestinationFolder(DestinationChoice choice, Settings& settings,
                          const FolderChooser& choose);

// Appends one entry for `path` when it is an existing folder: masks "*.*" and none, the archive
// name from the path by `nameMode` converted by the settings' file-name rules, the destination
// by `mode` (`destination` for kDestinationGiven), active; counts one change. False when
// nothing was added.
bool AddFolderEntry(Profile& profile, const std::string& path, int32_t nameMode,
                    const std::string& destination, int32_t mode, const Settings& settings);

// Name mode, destination and destination mode given by the caller (the "addtree" command line).
struct AddModes {
    int32_t NameMode = kNameFromCompletePath;
    std::string Destination;
    int32_t Mode = kDestinationLastChosen;
};

// Adds the folder selected in the explorer: settles the destination, then adds it with the
// mode of `choice` and the DefaultArchiveName setting.
bool AddSelectedFolder(Profile& profile, const std::string& path, DestinationChoice choice,
                       Settings& settings, const FolderChooser& choose);

// Adds every direct sub-folder of `path` (hidden ones too, in the order the file system lists
// them; files are ignored), after settling the destination once. `modes` replaces the
// interactive name and destination modes. Returns the number of entries added.
int AddAllSubFoldersOf(Profile& profile, const std::string& path, DestinationChoice choice,
                       Settings& settings, const FolderChooser& choose,
                       const std::optional<AddModes>& modes = std::nullopt);

// Dropped names: exactly one name with the extension ".kvf" (any case) is a profile to open
// (returned); otherwise nothing is returned and the names are folders to add. A trailing NUL
// character of a name is dropped.
std::optional<std::string> DroppedProfile(const std::vector<std::string>& names);

// Adds dropped folders: settles the destination once, then adds every name that is a folder.
int AddDroppedFolders(Profile& profile, const std::vector<std::string>& names,
                      DestinationChoice choice, Settings& settings, const FolderChooser& choose);

}  // namespace tarvelo
