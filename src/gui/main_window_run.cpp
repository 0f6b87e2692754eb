// MainWindow: the run: Start becoming Stop and then OK, the progress page fed by the run's
// events, the actions a run disables, and what the run changed taken over by the profile.
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QToolButton>

#include "gui/countdown_box.h"
#include "gui/explorer_pane.h"
#include "gui/folder_model.h"
#include "gui/folder_page.h"
#include "gui/gui_run_host.h"
#include "gui/icons.h"
#include "gui/main_actions.h"
#include "gui/main_window.h"
#include "gui/options/option_pages.h"
#include "gui/progress_page.h"
#include "gui/run_controller.h"
#include "gui/tray_icon.h"
#include "gui/wait_window.h"
#include "platform/process_start.h"
#include "run/run_notice.h"
#include "run/start_result.h"

namespace tarvelo::gui {

bool MainWindow::Unattended() const {
    return IsUnattended(runMode_);
}

// Drives a run from the window through phase_: Idle, Starting, Running, Finished and back to Idle.
// One action serves as Start, Stop and OK, and StartOrStop picks its meaning from the phase.
// Signals from the run host feed the progress page and move the phase on; the controller's
// finished signal then brings the results back into profile_. Editing stays locked from the start
// until the user acknowledges the end, or until a failed check returns to Idle. Running() asks the
// controller rather than phase_, so it is independent of what the button shows.
bool MainWindow::Running() const {
    return run_->Busy();
}

void MainWindow::ConnectRun() {
    GuiRunHost* host = run_->Host();
    ProgressPage* page = progressPage_;
    connect(host, &GuiRunHost::logCleared, this, &MainWindow::OnRunBegan);
    connect(host, &GuiRunHost::logLine, page, [page](const QString& text, int colour) {
        page->AppendLog(text, static_cast<run::LogColour>(colour));
    });
    connect(host, &GuiRunHost::titleChanged, this, &MainWindow::ShowRunTitle);
    connect(host, &GuiRunHost::folderShown, page, &ProgressPage::ShowFolder);
    connect(host, &GuiRunHost::statusShown, page, &ProgressPage::ShowStatus);
    connect(host, &GuiRunHost::currentFileShown, page, &ProgressPage::ShowCurrentFile);
    connect(host, &GuiRunHost::counterShown, page, &ProgressPage::ShowCounter);
    connect(host, &GuiRunHost::archiveProgress, this,
            [this, page](int archivePercent, int overallPercent) {
                page->ShowArchiveProgress(archivePercent, overallPercent);
                ShowOverallPercent(overallPercent);
            });
    connect(host, &GuiRunHost::rowChanged, model_, &FolderModel::RowChanged);
    connect(host, &GuiRunHost::sideProgress, page, &ProgressPage::ShowSideProgress);
    connect(host, &GuiRunHost::priorityShown, page, &ProgressPage::ShowPriority);
    connect(host, &GuiRunHost::stopEnabled, this, [this](bool enabled) {
        if (phase_ == RunPhase::Running) {
            actions_->actStart->setEnabled(enabled);
        }
    });
    connect(host, &GuiRunHost::waitWindowShown, this, [this](bool visible) {
        if (visible) {
            hide();
            waitWindow_->ShowInCorner();
        } else {
            waitWindow_->hide();
            show();
        }
    });
    connect(host, &GuiRunHost::waitWindowUpdated, waitWindow_, &WaitWindow::Update);
    connect(host, &GuiRunHost::soundRequested, this,
            [this](const QString& file) { options_.services.playSound(file); });
    connect(host, &GuiRunHost::completed, this, &MainWindow::OnRunCompleted);
    connect(page, &ProgressPage::priorityChosen, run_, &RunController::RequestPriority);
    connect(run_, &RunController::finished, this, &MainWindow::OnRunFinished);
}

void MainWindow::SetRunActionsEnabled(bool enabled) {
    for (QAction* action : actions_->DisabledDuringRun()) {
        action->setEnabled(enabled);
    }
    actions_->mnuRecent->setEnabled(enabled);
    actions_->mnuView->setEnabled(enabled);
    // Set after the loop, so this state wins even if the list contains the action: hiding to the
    // tray stays possible during a run when a tray exists.
    actions_->actHideToTray->setEnabled(TrayIcon::Available());
    // An empty recent list keeps the action disabled after the run too.
    actions_->actClearMRU->setEnabled(enabled && !settings_.Values.ProfileMRU.empty());
    model_->SetReadOnly(!enabled);
    folderPage_->setEnabled(enabled);
}

void MainWindow::StartOrStop() {
    switch (phase_) {
        case RunPhase::Idle:
            break;
        case RunPhase::Starting:
            return;
        case RunPhase::Running:
            actions_->actStart->setEnabled(false);
            run_->RequestStop();
            return;
        case RunPhase::Finished:
            AcknowledgeRun();
            return;
    }
    if (Running()) {
        return;
    }
    // Nothing may change the profile while its copy is checked and run.
    phase_ = RunPhase::Starting;
    SetRunActionsEnabled(false);
    actions_->actStart->setEnabled(false);
    profile_.Running = true;
    changesBeforeRun_ = profile_.ProfileChangeCount;
    run_->Host()->SetProfile(&profile_);
    run_->Start(profile_, settings_.Values, runMode_);
}

void MainWindow::OnRunBegan() {
    phase_ = RunPhase::Running;
    progressPage_->ResetForRun();
    progressPage_->ClearLog();
    pages_->setCurrentWidget(progressPage_);
    btnSelectFolders_->hide();
    btnOptions_->hide();
    btnProgress_->show();
    QAction* start = actions_->actStart;
    start->setText(QStringLiteral("&Stop"));
    start->setStatusTip(QStringLiteral("Abort archiving process"));
    start->setIcon(StopIcon());
    start->setEnabled(true);
}

void MainWindow::OnRunCompleted() {
    phase_ = RunPhase::Finished;
    runTitle_.clear();
    titleFollowsBar_ = false;
    UpdateCaption();
    tray_->SetHint(QStringLiteral("Tarvelo"));
    QAction* start = actions_->actStart;
    start->setText(QStringLiteral("&OK"));
    start->setStatusTip(QStringLiteral("Return to the folder list"));
    start->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    start->setEnabled(true);
}

void MainWindow::OnRunFinished() {
    profile_.Running = false;
    // The run may have switched an option on (absolute paths for names used twice).
    RefreshOptionPages();
    // What the run changed and the file does not hold must not be lost at close: the caption
    // shows it (also the edits made before the run, which the saves after each folder reset).
    const int32_t unsaved = changesBeforeRun_ + (run_->Host()->LeftUnsavedChanges() ? 1 : 0);
    if (unsaved > profile_.ProfileChangeCount) {
        profile_.SetChangeCount(unsaved);
    }
    const bool commandLineRun = Unattended();
    if (!run_->Started()) {
        // A check failed: back to editing, where the failed check points.
        phase_ = RunPhase::Idle;
        SetRunActionsEnabled(true);
        actions_->actStart->setEnabled(true);
        if (profile_.Entries.empty()) {
            ShowFolderPage();
            folderPage_->Explorer()->FocusTree();
        }
        Q_EMIT runFinished();
        if (commandLineRun) {
            NotifyDesktopOfRun();
            EndCommandLineRun(kExitNotStarted);
            return;
        }
        switch (run::FollowUpFor(run_->Result(), profile_.Options.ArchiveFormat)) {
            case run::StartFollowUp::LogMailAddress:
                ShowOptionsPage();
                optionPages_->FocusLogAddress();
                break;
            case run::StartFollowUp::ArchiveMailAddress:
                ShowOptionsPage();
                optionPages_->FocusArchiveAddress();
                break;
            case run::StartFollowUp::Preferences:
                // An archiver that is not set up (or not where the settings say).
                OpenPreferences();
                break;
            default:
                break;
        }
        return;
    }
    if (phase_ != RunPhase::Finished) {
        OnRunCompleted();
    }
    const run::RunState& state = run_->State();
    progressPage_->ShowStatus(state.AbortRequested   ? QStringLiteral("Stopped")
                              : state.ErrorCount > 0 ? QStringLiteral("Finished with errors")
                                                     : QStringLiteral("Finished"));
    // The window stays open: the buffers the run kept go back to the system.
    platform::ReleaseFreeMemory();
    if (!run_->LogFilePath().empty()) {
        statusBar()->showMessage(QStringLiteral("Log saved: ") +
                                 QString::fromStdString(run_->LogFilePath()));
    }
    ShowLastSuccess(false);
    Q_EMIT runFinished();
    if (commandLineRun) {
        NotifyDesktopOfRun();
        EndCommandLineRun(run::RunExitCode(run_->State().ErrorCount));
    }
}

void MainWindow::NotifyDesktopOfRun() {
    // A profile run from the command line may be a timer's: nobody may be looking at the window
    // when it fails.
    run::TellDesktop(run_->Summary(), run_->Started(), profile_.CurrentProfile, run_->LogFilePath(),
                     settings_.Values.NotifyOnSuccess);
}

void MainWindow::AcknowledgeRun() {
    phase_ = RunPhase::Idle;
    SetRunActionsEnabled(true);
    QAction* start = actions_->actStart;
    start->setText(QStringLiteral("&Start"));
    start->setStatusTip(QStringLiteral("Begin archiving process"));
    start->setIcon(StartIcon());
    start->setEnabled(true);
    btnProgress_->hide();
    btnSelectFolders_->show();
    btnOptions_->show();
    ShowFolderPage();
}

void MainWindow::ShowRunTitle(const QString& title) {
    // The run names its overall percentage before the (throttled) bar gets it: the title shows
    // the bar's value, so the two always agree.
    static const QRegularExpression archiving(QStringLiteral("^Tarvelo \\d+%$"));
    titleFollowsBar_ = archiving.match(title).hasMatch();
    if (titleFollowsBar_) {
        ShowOverallPercent(progressPage_->OverallPercent());
        return;
    }
    runTitle_ = title == QStringLiteral("Tarvelo") ? QString() : title;
    tray_->SetHint(title);
    UpdateCaption();
}

void MainWindow::ShowOverallPercent(int overallPercent) {
    if (!titleFollowsBar_ || overallPercent < 0) {
        return;
    }
    runTitle_ = QStringLiteral("Tarvelo %1%").arg(overallPercent);
    tray_->SetHint(runTitle_);
    UpdateCaption();
}

void MainWindow::EndCommandLineRun(int exitCode) {
    // Stored before close(), so the code is in place when the window handles its closing.
    exitCode_ = exitCode;
    close();
}

}  // namespace tarvelo::gui
