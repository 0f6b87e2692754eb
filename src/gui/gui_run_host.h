// GuiRunHost: the run's front end in the window. The run driver calls it on its worker thread;
// it hands everything to the window's thread as queued signals, and blocks the worker on the
// message boxes until the user (or the countdown) answers. What the run changes in its copy of
// the profile is applied to the window's own profile on the window's thread, and a titled
// profile's entries are saved after every folder, as the headless runner does.
#pragma once

#include <QObject>
#include <QString>
#include <atomic>

#include "profile/profile.h"
#include "run/run_host.h"

class QWidget;

namespace tarvelo::gui {

class GuiRunHost : public QObject, public run::RunHost {
    Q_OBJECT
  public:
    // `boxParent` centres the boxes; it lives on the window's thread, as this object does.
    explicit GuiRunHost(QWidget* boxParent);

    // The priority chosen with the slider, applied on the run's thread at its next step.
    void RequestPriority(int priorityClass) { requestedPriority_ = priorityClass; }

    // The window's profile, which takes over the run's changes; set before a run starts, on the
    // window's thread. Null leaves the changes with the run.
    void SetProfile(Profile* profile);
    // After a run: whether it changed something the profile file does not hold (an untitled
    // profile, a save that failed, an option switched by the checks).
    bool LeftUnsavedChanges() const { return unsavedEntries_ || unsavedOptions_; }

    void LogAppended(const run::LogEntry& line) override;
    void LogCleared() override;
    void ShowWarning(const std::string& message) override;
    void ShowError(const std::string& message) override;
    bool AskYesNo(const std::string& question, bool defaultYes) override;
    void ArchiveNameCleaned(size_t row, const std::string& archiveName) override;
    void OptionAdjusted(run::AdjustedOption option, bool value) override;
    void RunStarted() override;
    std::string EntryFinished(const run::EntryResult& result) override;
    void SetTitle(const std::string& title) override;
    void ShowFolder(const std::string& folder, const std::string& archive) override;
    void ShowStatus(const std::string& status) override;
    void ShowCounter(const std::string& counter) override;
    void ShowCurrentFile(const std::string& file) override;
    void ShowArchiveProgress(int archivePercent, int overallPercent) override;
    void ShowSideProgress(int percent, const std::string& label) override;
    void ShowPriority(platform::PriorityClass priority) override;
    void SetStopEnabled(bool enabled) override;
    void ShowWaitWindow(bool visible) override;
    void UpdateWaitWindow(const std::string& text, int percent) override;
    void PlaySound(const std::string& waveFile) override;
    void RunCompleted() override;
    void Pump() override;

  Q_SIGNALS:
    void logLine(const QString& text, int colour);
    void logCleared();
    void titleChanged(const QString& title);
    void folderShown(const QString& folder, const QString& archive);
    void statusShown(const QString& status);
    void counterShown(const QString& counter);
    void currentFileShown(const QString& file);
    void archiveProgress(int archivePercent, int overallPercent);
    void sideProgress(int percent, const QString& label);
    void priorityShown(int priorityClass);
    void stopEnabled(bool enabled);
    void waitWindowShown(bool visible);
    void waitWindowUpdated(const QString& text, int percent);
    void soundRequested(const QString& file);
    void completed();
    // A row of the window's profile took over a change of the run (on the window's thread).
    void rowChanged(int row);

  private:
    // Runs `work` on the window's thread and waits for it.
    template <typename Work>
    void OnWindowThread(Work&& work);

    QWidget* boxParent_;
    std::atomic<int> requestedPriority_{-1};
    // Read and written on the window's thread only.
    Profile* profile_ = nullptr;
    bool unsavedEntries_ = false;
    bool unsavedOptions_ = false;
};

}  // namespace tarvelo::gui
