// The exit codes of both programs, tarvelo-run and the window's command-line modes, so that a
// script or scheduler reads them the same way whichever program it starts.
#pragma once

namespace tarvelo::run {

// The run had no errors; a check passed; help or version shown.
inline constexpr int kExitSuccess = 0;
// The run went through with errors (an archive not made, a file not read, a disk full...);
// for the archive commands: the archive is damaged or could not be read or restored.
inline constexpr int kExitRunErrors = 1;
// Nothing was run: bad usage, a profile or settings file that cannot be read, a failed check.
inline constexpr int kExitNotStarted = 2;
// Ended at once by a second stop request (Ctrl-C, SIGTERM, SIGHUP): 128 + SIGINT, as shells
// report a program ended by Ctrl-C.
inline constexpr int kExitInterrupted = 130;

// The exit code of a run that went through to its completion with `errorCount` errors.
inline constexpr int RunExitCode(int errorCount) {
    return errorCount == 0 ? kExitSuccess : kExitRunErrors;
}

}  // namespace tarvelo::run
