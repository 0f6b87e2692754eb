// RunState: the flags, counters and lists of one run, shared by its phases.
#pragma once

#include <ctime>
#include <string>
#include <vector>

namespace tarvelo::run {

// The flags and counters of a run as a front end shows them while it goes: a copy, taken by
// RunDriver::Progress() under a lock, so it can be read on any thread.
struct RunProgress {
    bool Running = false;
    bool AbortRequested = false;
    bool Verifying = false;
    bool Uploading = false;
    bool Mailing = false;
    bool CompletionDone = false;
    int ErrorCount = 0;
    int FtpErrorCount = 0;
    int VerifyErrorCount = 0;
    int ActiveCount = 0;
    int InactiveCount = 0;
    int FolderNumber = 0;
    int ItemNumber = 0;
    int ItemTotal = 0;
    int CreatedArchiveCount = 0;
};

// Only the run's own thread reads and writes this (and anyone once Start has returned).
struct RunState {
    bool Running = false;         // set when archiving starts, cleared by the completion
    bool AbortRequested = false;  // Stop was pressed (or an external archiver failed)
    bool Verifying = false;
    bool Uploading = false;
    bool Mailing = false;
    bool CompletionDone = false;  // the completion has run for this run
    int ErrorCount = 0;
    int FtpErrorCount = 0;
    int VerifyErrorCount = 0;
    int ActiveCount = 0;
    int InactiveCount = 0;
    int FolderNumber = 0;  // active entries handed to an archiver so far
    bool BaselineRun = false;
    std::string RunDateStamp;   // replaces "%date%" in destination folders
    std::string NameDateStamp;  // appended to archive names
    std::time_t RunStartTime = 0;
    std::vector<std::string> CreatedArchives;  // in creation order, without duplicates
    std::vector<std::string> StoppedServices;
    int ItemNumber = 0;  // current item of verification, e-mail and upload
    int ItemTotal = 0;

    // Adds a path to CreatedArchives unless it is there already.
    void AddCreatedArchive(const std::string& path);
    RunProgress Progress() const;
};

}  // namespace tarvelo::run
