// The folder options dialog's values: attribute choices, writing back, destination helpers.
#include "folderlist/folder_options.h"

#include "util/path_utils.h"

namespace tarvelo {

namespace {

// Converts an entry's options into the values a dialog edits, and writes them back. Attribute text
// is parsed into one choice per letter by AttributeChoicesFromText and rebuilt by
// AttributesFromChoices; the remaining helpers only build strings and touch no profile. A letter's
// position in this array is also its index in AttributeChoices::Choice, so the two orders must
// change together.
const char kLetters[4] = {'R', 'H', 'S', 'A'};

}  // namespace

AttributeChoices AttributeChoicesFromText(const std::string& attributes) {
    AttributeChoices choices;
    if (attributes == kIncrementalAttributes) {
        choices.Incremental = true;
        return choices;
    }
    for (int i = 0; i < 4; ++i) {
        // A letter that is not mentioned keeps the default 2: "+R-H" gives 0, 1, 2, 2.
        if (attributes.find(std::string("+") + kLetters[i]) != std::string::npos) {
            choices.Choice[i] = 0;
        }
        if (attributes.find(std::string("-") + kLetters[i]) != std::string::npos) {
            choices.Choice[i] = 1;
        }
    }
    return choices;
}

std::string AttributesFromChoices(const AttributeChoices& choices) {
    if (choices.Incremental) {
        return kIncrementalAttributes;
    }
    std::string text;
    // The letters come out in fixed order, so "-H+R" read and written back becomes "+R-H". If all
    // choices are 2, the text is empty.
    for (int i = 0; i < 4; ++i) {
        int choice = choices.Choice[i];
        if (choice == 1) {
            text += std::string("-") + kLetters[i];
        } else if (choice != 2) {
            text += std::string("+") + kLetters[i];
        }
    }
    return text;
}

FolderOptionsValues FolderOptionsFromEntry(const FolderEntry& entry) {
    FolderOptionsValues values;
    values.FileMask = entry.FileMask;
    values.ExcludeMask = entry.ExcludeMask;
    values.ArchiveName = entry.ArchiveName;
    values.DestinationFolder = entry.DestinationFolder;
    values.Attributes = AttributeChoicesFromText(entry.Attributes);
    return values;
}

bool ApplyFolderOptions(Profile& profile, size_t index, const FolderOptionsValues& values) {
    if (index >= profile.Entries.size()) {
        return false;
    }
    FolderEntry& entry = profile.Entries[index];
    entry.FileMask = values.FileMask;
    entry.ExcludeMask = values.ExcludeMask;
    entry.ArchiveName = values.ArchiveName;
    entry.DestinationFolder = values.DestinationFolder;
    entry.Attributes = AttributesFromChoices(values.Attributes);
    // Only this direct count is held back while the profile is running; IncrementChanges is called
    // either way.
    if (!profile.Running) {
        ++profile.ProfileChangeCount;
    }
    profile.IncrementChanges();
    return true;
}

std::string AppendDateMarker(const std::string& destination) {
    return destination + "%date%";
}

std::string AppendDelimiterDateMarker(const std::string& destination) {
    return util::RemoveTrailingBackslash(destination) + util::kPathDelimiter + "%date%";
}

std::string AddExcludedFolder(const std::string& excludeMask, const std::string& folder) {
    // The delimiter keeps the mask inside the folder. With a backslash as delimiter, "*.bak" and
    // "D:\Tmp" give "*.bak;D:\Tmp\*.*".
    return excludeMask + (excludeMask.empty() ? "" : ";") + util::AddTrailingBackslash(folder) +
           "*.*";
}

}  // namespace tarvelo
