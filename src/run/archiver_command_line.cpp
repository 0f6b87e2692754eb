// Command lines of the external archivers (WinRAR, 7-Zip, WinZip's command-line tool).
#include "run/archiver_command_line.h"

#include <algorithm>
#include <string_view>

#include "run/archiver_masks.h"
#include "util/ascii_case.h"
#include "util/text_format.h"

namespace tarvelo::run {

namespace {

using util::Trim;

// Turns an ArchiverCall into the arguments, working folder and log text for one run of an external
// archiver. BuildArchiverCommand drives the work: it splits the parameter setting, adds the
// switches the archiver needs, takes the names from a list file or from TranslateMasks, and
// derives the log line from the finished arguments. ListFileLine has to agree with the working
// folder chosen there, because listed names are relative to it.
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
    // The search resumes behind the inserted text, so a replacement that contains `from`, as in
    // ShellQuoted, is not replaced again. An empty `from` would match at every position and the
    // loop would not end.
    for (size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

using util::AsciiLower;

std::string WithDelimiter(const std::string& folder, char delimiter) {
    if (!folder.empty() && folder.back() == delimiter) {
        return folder;
    }
    return folder + delimiter;
}

// Counterpart of FolderBelowDriveRoot: "C:\Data" gives "C:\" here and "Data" there.
std::string DriveRoot(const std::string& folder, char delimiter) {
    if (delimiter == '/') {
        return "/";
    }
    return folder.size() >= 2 && folder[1] == ':' ? folder.substr(0, 2) + delimiter : folder;
}

// `prefix` must be given in lower case, because only the text is folded. A text shorter than the
// prefix never matches.
bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
    return AsciiLower(text.substr(0, prefix.size())) == prefix;
}

// 7-Zip matches letter case exactly unless told otherwise; a "-ssc" of the user's own wins.
bool HasCaseSwitch(const std::vector<std::string>& parameters) {
    return std::any_of(parameters.begin(), parameters.end(),
                       [](const std::string& p) { return StartsWithNoCase(p, "-ssc"); });
}

// "-r", "-r-", "-r0" in any case (7-Zip and WinRAR alike).
bool IsRecursionSwitch(const std::string& parameter) {
    const std::string p = AsciiLower(parameter);
    return p == "-r" || p == "-r-" || p == "-r0";
}

}  // namespace

bool ReadsListFile(ArchiverKind kind) {
    return kind == ArchiverKind::SevenZip || kind == ArchiverKind::WinRar;
}

std::string ListFileLine(const ArchiverCall& call, const std::string& path, char delimiter) {
    // The closing delimiter keeps a sibling out: "/data/docs2/a" does not count as being below
    // "/data/docs".
    const std::string folder = WithDelimiter(Trim(call.folder), delimiter);
    const std::string below =
        path.compare(0, folder.size(), folder) == 0 ? path.substr(folder.size()) : path;
    // 7-Zip starts in the drive root for full paths, so the line needs the folder as well:
    // "/data/docs/a.txt" becomes "data/docs/a.txt", where the other cases give "a.txt".
    if (call.kind == ArchiverKind::SevenZip && call.alwaysFullPath) {
        return WithDelimiter(FolderBelowDriveRoot(call.folder, delimiter), delimiter) + below;
    }
    return below;
}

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
    // A leading double delimiter is dropped first, otherwise the search below would stop at its
    // first character. A folder without any delimiter comes back whole.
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

ArchiverExit ClassifyExitCode(ArchiverKind kind, int exitCode) {
    if (exitCode == 0) {
        return ArchiverExit::Success;
    }
    // Exit code 1 is a warning for every kind but WinZip, where it counts as a failure.
    const bool warnings = exitCode == 1 && kind != ArchiverKind::WinZip;
    return warnings ? ArchiverExit::Warnings : ArchiverExit::Failure;
}

// Quotes may open in the middle of an argument: -p"a b" -r gives "-pa b" and "-r". Inside one kind
// of quote the other kind is an ordinary character, and a quote left open runs to the end of the
// text.
std::vector<std::string> SplitParameters(const std::string& parameters) {
    std::vector<std::string> result;
    std::string current;
    bool inArgument = false;
    char quote = 0;
    for (char c : parameters) {
        if (quote != 0) {
            if (c == quote) {
                quote = 0;
            } else {
                current += c;
            }
        } else if (c == '"' || c == '\'') {
            quote = c;
            inArgument = true;  // "" is an empty argument
        } else if (c == ' ' || c == '\t') {
            // A run of blanks adds no empty arguments, since inArgument is already false after the
            // first one.
            if (inArgument) {
                result.push_back(current);
                current.clear();
                inArgument = false;
            }
        } else {
            current += c;
            inArgument = true;
        }
    }
    if (inArgument) {
        result.push_back(current);
    }
    return result;
}

std::string MaskPassword(ArchiverKind kind, const std::string& argument) {
    std::vector<std::string> switches;
    switch (kind) {
        case ArchiverKind::SevenZip:
            switches = {"-p"};
            break;
        case ArchiverKind::WinRar:
            if (argument == "-p-") {
                return argument;  // "do not ask for a password"
            }
            switches = {"-hp", "-p"};
            break;
        case ArchiverKind::WinZip:
            switches = {"-s"};
            break;
        case ArchiverKind::BuiltInZip:
            break;
    }
    for (const std::string& s : switches) {
        // The argument must be longer than the switch, so a bare "-p" stays as it is, while
        // "-hpabc" becomes "-hp***".
        if (argument.size() > s.size() && StartsWithNoCase(argument, s)) {
            return argument.substr(0, s.size()) + "***";
        }
    }
    return argument;
}

// An empty argument is quoted too, as '' would otherwise vanish from the line.
std::string ShellQuoted(const std::string& argument) {
    const bool safe =
        !argument.empty() && std::all_of(argument.begin(), argument.end(), [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                   std::string_view("_@%+=:,./-").find(c) != std::string_view::npos;
        });
    if (safe) {
        return argument;
    }
    std::string quoted(1, '\'');
    // A single quote cannot stand inside single quotes, so each one closes the text, adds an
    // escaped quote and opens it again: it's becomes 'it'\''s'.
    quoted += ReplaceAll(argument, "'", "'\\''");
    quoted += '\'';
    return quoted;
}

ArchiverCommand BuildArchiverCommand(const ArchiverCall& call, char delimiter) {
    ArchiverCommand command;
    command.workingFolder = call.folder;
    const bool winZipFullPath = call.kind == ArchiverKind::WinZip && call.alwaysFullPath;
    std::vector<std::string> parameters = SplitParameters(
        winZipFullPath ? WinZipFullPathParameters(call.parameters) : call.parameters);
    const bool listed = !call.listFile.empty() && ReadsListFile(call.kind);
    // Done before the parameters are copied into head; after that the recursion switches would
    // already be among the arguments.
    if (listed) {
        parameters.erase(std::remove_if(parameters.begin(), parameters.end(), IsRecursionSwitch),
                         parameters.end());
    }

    std::vector<std::string> head;  // up to and with the parameters
    std::string prefix;             // before each include mask
    switch (call.kind) {
        case ArchiverKind::WinRar:
            head = {"a"};
            head.insert(head.end(), parameters.begin(), parameters.end());
            // WinRAR stores full paths through this switch, so its masks get no prefix and it
            // still starts in the source folder.
            if (call.alwaysFullPath) {
                head.push_back("-ep2");
            }
            if (listed) {
                head.push_back("-scfl");  // the list file is UTF-8
            }
            break;
        case ArchiverKind::SevenZip:
            head = {"a"};
            // The prefix test also finds a "-ssc-" given by the user, so the switch is not added
            // twice.
            if (!HasCaseSwitch(parameters)) {
                head.push_back("-ssc-");
            }
            head.insert(head.end(), parameters.begin(), parameters.end());
            if (listed) {
                // The list is UTF-8, and a listed name is a name, never a wildcard.
                head.push_back("-scsUTF-8");
                head.push_back("-spd");
            }
            if (call.alwaysFullPath) {
                prefix = WithDelimiter(FolderBelowDriveRoot(call.folder, delimiter), delimiter);
                command.workingFolder = DriveRoot(Trim(call.folder), delimiter);
            }
            break;
        case ArchiverKind::WinZip:
            // Unlike the other two, WinZip gets no "a" command, only the parameters.
            head = parameters;
            if (call.alwaysFullPath) {
                prefix = WithDelimiter(Trim(call.folder), delimiter);
            }
            break;
        case ArchiverKind::BuiltInZip:
            // The built-in format runs no program, so arguments and logLine stay empty and only
            // workingFolder is set.
            return command;
    }
    ArchiverMaskArguments masks;
    if (listed) {
        // The masks of the entry are left out here, excludes included, because the list already
        // reflects the selection.
        masks.names.push_back("@" + call.listFile);
    } else {
        masks = TranslateMasks(call.kind, call.includeMasks, call.excludeMasks, prefix, delimiter);
    }

    std::vector<std::string>& args = command.arguments;
    args.push_back(call.program);
    args.insert(args.end(), head.begin(), head.end());
    args.insert(args.end(), masks.switches.begin(), masks.switches.end());
    // The archive path has to precede the names, since these archivers take the first argument
    // that is neither command nor switch as the archive.
    args.push_back(call.archivePath);
    args.insert(args.end(), masks.names.begin(), masks.names.end());

    for (size_t i = 0; i < args.size(); ++i) {
        // Only the parameter setting can carry a password; paths and masks are shown as they are.
        const bool parameter = i >= 1 && i <= head.size();
        // Masking touches only the copy for the log; the archiver receives args[i] unchanged.
        // args[0] is the program, so head occupies the positions 1 to head.size().
        const std::string shown = parameter ? MaskPassword(call.kind, args[i]) : args[i];
        if (i > 0) {
            command.logLine += ' ';
        }
        command.logLine += ShellQuoted(shown);
    }
    return command;
}

}  // namespace tarvelo::run
