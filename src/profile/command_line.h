// Evaluating the command line: which mode the process runs in, with which options.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tarvelo {

// The mode a process was started in: interactive use, a profile to run ("x", a profile file
// alone), a profile to edit ("e") or folders to add and run ("addtree"). The unattended ones
// ("x", "addtree") never leave a question waiting without its countdown.
enum class RunMode { Interactive, Profile, Edit, AddTree };

// The mode's word on the command line ("" for interactive use).
const char* RunModeName(RunMode mode);
inline bool IsUnattended(RunMode mode) {
    return mode == RunMode::Profile || mode == RunMode::AddTree;
}

// What the front end does after evaluating the command line.
enum class CommandLineAction {
    None,             // interactive use; `SelectFormat` says whether to set the archiver
    RunProfile,       // mode "x": load ProfileFile, start the run, end when it returns
    EditProfile,      // mode "e": load ProfileFile and stay open
    AddTreeAndRun,    // mode "addtree": add the sub-folders of Folder, run, end
    ShowErrorAndEnd,  // show Message in a plain box (no countdown), then end
};

struct CommandLineOptions {
    int32_t NameMode = 0;         // 0 complete folder path, 1 last folder name
    std::string Format = "zip";   // "zip", "rar" or "7z"
    int32_t DestinationMode = 0;  // 0 last destination, 1 source, 2 parent, 3 DestinationPath
    std::string DestinationPath;
    std::string ProfileFile;  // from "/file:"
    std::string Folder;       // from "/folder:"
};

struct CommandLineResult {
    CommandLineAction Action = CommandLineAction::None;
    RunMode Mode = RunMode::Interactive;
    std::string Message;        // for ShowErrorAndEnd
    bool SelectFormat = false;  // set the archiver selector to ArchiveFormat
    int32_t ArchiveFormat = 0;  // selector index: 0 built-in ZIP, 1 WinRAR, 2 7-Zip
    CommandLineOptions Options;
};

// Evaluates the arguments (without the program name). `defaultNameMode` and
// `defaultDestinationMode` are the DefaultArchiveName and DefaultDestinationFolder settings;
// `isExistingFile` tells whether a single argument names an existing file.
CommandLineResult EvaluateCommandLine(
    const std::vector<std::string>& arguments, int32_t defaultNameMode,
    int32_t defaultDestinationMode, const std::function<bool(const std::string&)>& isExistingFile);

}  // namespace tarvelo
