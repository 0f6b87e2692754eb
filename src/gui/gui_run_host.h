// GuiRunHost: the run's front end in the window. The run driver calls it on its worker thread;
// it hands everything to the window's thread as queued signals, and blocks the worker on the
// message boxes until the user (or the countdown) answers.
#pragma once

#include <QObject>
#include <QString>
#include <atomic>
#include <chrono>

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

    void LogAppended(const run::LogEntry& line) override;
    void LogCleared() override;
    void ShowWarning(const std::string& message) override;
    void ShowError(const std::string& message) override;
    bool AskYesNo(const std::string& question, bool defaultYes) override;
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

  private:
    QWidget* boxParent_;
    std::atomic<int> requestedPriority_{-1};
    // Per-file events are passed on a few times a second at most.
    std::chrono::steady_clock::time_point lastFile_{};
    int lastArchivePercent_ = -1;
    int lastOverallPercent_ = -1;
};

}  // namespace tarvelo::gui
