// Evaluating the command line: "x" (a profile path), "e /file:", "addtree /folder:" and options.
#include "profile/command_line.h"

#include "profile/key_value_value.h"

namespace tarvelo {

namespace {

// Turns the argument list into a result holding a run mode, an action and options. A lone argument
// naming an existing file runs that profile; otherwise the first argument is the command and those
// after it go through ApplySwitch, which fills the options the command is then checked against.
// Command and switch names are compared in folded form, so their case does not matter.
bool HasPrefixNoCase(const std::string& argument, const std::string& prefix) {
    return argument.size() >= prefix.size() &&
           FoldKeyName(argument.substr(0, prefix.size())) == FoldKeyName(prefix);
}

// Switches apply in order, so a later one overrides an earlier one of the same kind; an argument
// that matches no prefix is ignored.
void ApplySwitch(const std::string& argument, CommandLineOptions& options) {
    // Cuts by the prefix's length from the original argument, so the value keeps its case:
    // "/FILE:Abc" gives "Abc".
    auto rest = [&](const char* prefix) { return argument.substr(std::string(prefix).size()); };
    if (HasPrefixNoCase(argument, "/folder:")) {
        options.Folder = rest("/folder:");
    } else if (HasPrefixNoCase(argument, "/file:")) {
        options.ProfileFile = rest("/file:");
    } else if (HasPrefixNoCase(argument, "/name:complete")) {
        options.NameMode = 0;
    } else if (HasPrefixNoCase(argument, "/name:folder")) {
        options.NameMode = 1;
    } else if (HasPrefixNoCase(argument, "/format:zip")) {
        options.Format = "zip";
    } else if (HasPrefixNoCase(argument, "/format:rar")) {
        options.Format = "rar";
    } else if (HasPrefixNoCase(argument, "/format:7z")) {
        options.Format = "7z";
    } else if (HasPrefixNoCase(argument, "/dest:")) {
        std::string value = rest("/dest:");
        // Only the exact words select modes 1 and 2. "/dest:Parent" gives mode 2, while
        // "/dest:/tmp/x" gives mode 3 with /tmp/x as the path.
        if (FoldKeyName(value) == "SOURCE") {
            options.DestinationMode = 1;
        } else if (FoldKeyName(value) == "PARENT") {
            options.DestinationMode = 2;
        } else {
            options.DestinationMode = 3;
            options.DestinationPath = value;
        }
    }
}

// Exact comparison is enough because ApplySwitch stores the format in lower case; "zip" and an
// unset format both give 0.
int32_t FormatIndex(const std::string& format) {
    if (format == "rar") {
        return 1;
    }
    if (format == "7z") {
        return 2;
    }
    return 0;
}

}  // namespace

const char* RunModeName(RunMode mode) {
    switch (mode) {
        case RunMode::Profile:
            return "x";
        case RunMode::Edit:
            return "e";
        case RunMode::AddTree:
            return "addtree";
        case RunMode::Interactive:
            break;
    }
    return "";
}

CommandLineResult EvaluateCommandLine(
    const std::vector<std::string>& arguments, int32_t defaultNameMode,
    int32_t defaultDestinationMode, const std::function<bool(const std::string&)>& isExistingFile) {
    CommandLineResult result;
    result.Options.NameMode = defaultNameMode;
    result.Options.DestinationMode = defaultDestinationMode;
    if (arguments.empty()) {
        return result;
    }
    if (arguments.size() == 1 && isExistingFile && isExistingFile(arguments[0])) {
        result.Mode = RunMode::Profile;
        result.Action = CommandLineAction::RunProfile;
        result.Options.ProfileFile = arguments[0];
        return result;
    }
    if (arguments.size() > 1) {
        std::string command = FoldKeyName(arguments[0]);
        if (command == "E") {
            result.Mode = RunMode::Edit;
        } else if (command == "ADDTREE") {
            result.Mode = RunMode::AddTree;
        } else {
            result.Action = CommandLineAction::ShowErrorAndEnd;
            result.Message = "Invalid command line parameter.";
            return result;
        }
    }
    for (size_t i = 1; i < arguments.size(); ++i) {
        ApplySwitch(arguments[i], result.Options);
    }
    if (result.Mode == RunMode::Edit) {
        if (result.Options.ProfileFile.empty()) {
            result.Action = CommandLineAction::ShowErrorAndEnd;
            result.Message = "Command line command e requires additional /file: parameter.";
        } else {
            result.Action = CommandLineAction::EditProfile;
        }
        return result;
    }
    result.SelectFormat = true;
    result.ArchiveFormat = FormatIndex(result.Options.Format);
    if (result.Mode == RunMode::AddTree) {
        if (result.Options.Folder.empty()) {
            result.Action = CommandLineAction::ShowErrorAndEnd;
            result.Message = "Command line command addtree requires additional /folder: parameter.";
        } else {
            result.Action = CommandLineAction::AddTreeAndRun;
        }
    }
    return result;
}

}  // namespace tarvelo
