// ApplyClearFilesRules: the run's deletion of old files by folder, mask and age.
#include "run/clear_files_step.h"

#include "platform/platform.h"
#include "run/run_questions.h"
#include "util/file_mask.h"
#include "util/path_utils.h"

namespace tarvelo::run {

void ApplyClearFilesRules(const std::vector<ClearFilesRule>& rules, RunLog& log, RunHost& host,
                          std::time_t now) {
    log.Plain();
    for (const ClearFilesRule& rule : rules) {
        if (!AskQuestion(host, log, "Are you sure you want to delete " + rule.Path + "?", true)) {
            continue;
        }
        const std::string folder = rule.FolderPart();
        const std::string mask = rule.MaskPart();
        const std::optional<int> days = rule.DaysLimit();
        // File times are absolute (seconds since the epoch), so the cut-off is compared in the
        // same base whatever the local time zone.
        const std::time_t cutOff = days ? now - static_cast<std::time_t>(*days) * 86400 : 0;
        int deleted = 0;
        int notDeleted = 0;
        std::vector<platform::FileInfo> items;
        if (!folder.empty() &&
            platform::ListDirectory(folder, platform::faHidden | platform::faSysFile, items)) {
            for (const platform::FileInfo& item : items) {
                if (item.IsDirectory() || !util::MatchesFileMask(item.name, mask)) {
                    continue;
                }
                if (days && !(item.mtime < cutOff)) {
                    continue;
                }
                if (platform::DeleteFile(util::JoinPath(folder, item.name))) {
                    ++deleted;
                } else {
                    ++notDeleted;
                }
            }
        }
        log.LogLine("Deleting file mask " + rule.Path + " (deleted: " + std::to_string(deleted) +
                    ", could not delete: " + std::to_string(notDeleted) + ")");
        host.Pump();
    }
}

}  // namespace tarvelo::run
