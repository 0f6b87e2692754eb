// The external archiver a profile selects.
#include "run/external_archiver_setting.h"

#include "util/ascii_case.h"

namespace tarvelo::run {

using util::AsciiLower;

// Picks the path, parameters, format and check messages of the external archiver that the
// profile's ArchiveFormat selects, so that callers can treat the three archivers alike. A caller
// must look at `external` first, since the other fields are empty when it is false.
ExternalArchiverSetting ExternalArchiverFor(const ProfileOptions& options,
                                            const Settings& settings) {
    ExternalArchiverSetting a;
    switch (options.ArchiveFormat) {
        case kFormatWinRAR:
            // Filled by position, in the order of the struct's members.
            a = {true,
                 settings.WinRARPath,
                 settings.WinRARParameters,
                 AsciiLower(settings.WinRARFormat),
                 "WinRAR options not configured, check preferences.",
                 "WinRAR executable not found. check preferences."};
            break;
        case kFormatSevenZip:
            a = {true,
                 settings.SevenZipPath,
                 settings.SevenZipParameters,
                 AsciiLower(settings.SevenZipFormat),
                 "7-ZIP options not configured, check preferences.",
                 "7-ZIP executable not found, check preferences."};
            break;
        case kFormatWinZip:
            a = {true,
                 settings.WinZipPath,
                 settings.WinZipParameters,
                 AsciiLower(settings.WinZipFormat),
                 "WinZip options not configured, check preferences.",
                 "WinZip executable not found. Check preferences."};
            break;
        default:
            // An unknown format number also ends here and looks like the built-in ZIP, so
            // PreflightCheck tests the number's range itself.
            break;
    }
    return a;
}

}  // namespace tarvelo::run
