// Where things are on this system: the external archivers' programs, the folders a program
// keeps its settings and its state in.
#pragma once

#include <string>

namespace tarvelo::platform {

enum class ArchiverProgram { WinRAR, SevenZip, WinZip };

// The command-line program of an external archiver: the first of its usual places that holds
// it, else the first of them (a run then reports the missing program).
std::string DefaultArchiverPath(ArchiverProgram program);

// The folder of a program's settings, with a trailing delimiter: on POSIX
// $XDG_CONFIG_HOME/<application>/, by default ~/.config/<application>/.
std::string ApplicationConfigFolder(const std::string& application);

// The folder a program keeps its state in (run logs), with a trailing delimiter: on POSIX
// $XDG_STATE_HOME/<application>/, by default ~/.local/state/<application>/ (an installed
// program's own folder is not writable).
std::string ApplicationStateFolder(const std::string& application);

// The folder for a program's files that live only as long as the user's session (locks),
// with a trailing delimiter: on POSIX $XDG_RUNTIME_DIR/<application>/; empty when the session
// has no such folder.
std::string ApplicationRuntimeFolder(const std::string& application);

}  // namespace tarvelo::platform
