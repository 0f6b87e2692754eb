// ProgressPage: the progress view of a run: folder, archive, status and counter labels, the
// archive, overall and verification/upload bars, the priority slider and the coloured log.
#pragma once

#include <QWidget>

#include "run/run_host.h"

class QLabel;
class QProgressBar;
class QSlider;
class QTextEdit;

namespace tarvelo::gui {

class ProgressPage : public QWidget {
    Q_OBJECT
  public:
    explicit ProgressPage(QWidget* parent);

    void ClearLog();
    void AppendLog(const QString& text, run::LogColour colour);
    // The log as plain text, one line per log line.
    QString LogText() const;
    // The colours of log line `line` (text, background); for tests and checks.
    QPair<QColor, QColor> LineColours(int line) const;

    void ShowFolder(const QString& folder, const QString& archive);
    void ShowStatus(const QString& status);
    // The file being stored, on the status line.
    void ShowCurrentFile(const QString& file);
    void ShowCounter(const QString& counter);
    void ShowArchiveProgress(int archivePercent, int overallPercent);
    void ShowSideProgress(int percent, const QString& label);
    // Position of the priority slider and its description for the class now in force.
    void ShowPriority(int priorityClass);
    void ResetForRun();

    int ArchivePercent() const;
    int OverallPercent() const;
    QString StatusText() const;
    QSlider* PrioritySlider() const { return priority_; }

  Q_SIGNALS:
    // The user moved the priority slider (0 idle .. 3 real-time).
    void priorityChosen(int priorityClass);

  private:
    QLabel* folder_;
    QLabel* archive_;
    QLabel* status_;
    QLabel* counter_;
    QProgressBar* archiveBar_;
    QProgressBar* allBar_;
    QProgressBar* sideBar_;
    QLabel* sideLabel_;
    QSlider* priority_;
    QLabel* priorityText_;
    QTextEdit* log_;
};

// "Idle priority" .. "Real-time priority"; empty for any other class.
QString PriorityDescription(int priorityClass);

}  // namespace tarvelo::gui
