// Command lines of the external archivers (WinRAR, 7-Zip, WinZip's command-line tool).
#include "run/archiver_command_line.h"

#include <algorithm>

#include "util/text_format.h"

namespace tarvelo::run {

namespace {

using util::Trim;

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

std::string AsciiLower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; });
    return text;
}

std::string WithDelimiter(const std::string& folder, char delimiter) {
    if (!folder.empty() && folder.back() == delimiter) {
        return folder;
    }
    return folder + delimiter;
}

std::string DriveRoot(const std::string& folder, char delimiter) {
    if (delimiter == '/') {
        return "/";
    }
    return folder.size() >= 2 && folder[1] == ':' ? folder.substr(0, 2) + delimiter : folder;
}

std::string QuotedArchive(const std::string& archivePath) {
    return " \"" + archivePath + "\"";
}

}  // namespace

std::string ArchiverDisplayName(ArchiverKind kind) {
    switch (kind) {
        case ArchiverKind::BuiltInZip:
            return "ZIP (built-in)";
        case ArchiverKind::WinRar:
            return "WinRAR";
        case ArchiverKind::SevenZip:
            return "7-Zip";
        case ArchiverKind::WinZip:
            return "WinZip command line";
    }
    return "";
}

std::string FolderBelowDriveRoot(const std::string& folder, char delimiter) {
    std::string text = Trim(folder);
    const std::string pair(2, delimiter);
    if (text.compare(0, 2, pair) == 0) {
        text.erase(0, 2);
    }
    const size_t first = text.find(delimiter);
    return first == std::string::npos ? text : text.substr(first + 1);
}

std::string WinZipFullPathParameters(const std::string& parameters) {
    std::string result = ReplaceAll(parameters, " -rp", " -rP");
    if (AsciiLower(result).find(" -rp") == std::string::npos) {
        result += " -rP";
    }
    return result;
}

ArchiverCommand BuildArchiverCommand(const ArchiverCall& call, char delimiter) {
    ArchiverCommand command;
    command.workingFolder = call.folder;
    std::string& line = command.commandLine;
    switch (call.kind) {
        case ArchiverKind::WinRar:
            line = call.program + " a " + call.parameters;
            if (call.alwaysFullPath) {
                line += " -ep2 ";
            }
            for (const std::string& mask : call.excludeMasks) {
                line += " -x" + mask;
            }
            line += QuotedArchive(call.archivePath);
            for (const std::string& mask : call.includeMasks) {
                line += " " + mask;
            }
            break;
        case ArchiverKind::SevenZip: {
            line = call.program + " a " + call.parameters;
            for (const std::string& mask : call.excludeMasks) {
                line += " -x!" + mask;
            }
            line += QuotedArchive(call.archivePath);
            const std::string below =
                WithDelimiter(FolderBelowDriveRoot(call.folder, delimiter), delimiter);
            for (const std::string& mask : call.includeMasks) {
                line += call.alwaysFullPath ? " \"" + below + mask + "\"" : " " + mask;
            }
            if (call.alwaysFullPath) {
                command.workingFolder = DriveRoot(Trim(call.folder), delimiter);
            }
            break;
        }
        case ArchiverKind::WinZip: {
            line =
                call.program + " " +
                (call.alwaysFullPath ? WinZipFullPathParameters(call.parameters) : call.parameters);
            for (const std::string& mask : call.excludeMasks) {
                line += " -x" + mask;
            }
            line += QuotedArchive(call.archivePath);
            const std::string full = WithDelimiter(Trim(call.folder), delimiter);
            for (const std::string& mask : call.includeMasks) {
                line += call.alwaysFullPath ? " \"" + full + mask + "\"" : " " + mask;
            }
            break;
        }
        case ArchiverKind::BuiltInZip:
            break;
    }
    return command;
}

}  // namespace tarvelo::run
