// MainWindow: the run: Start becoming Stop and then OK, the progress page fed by the run's
// events, the actions a run disables, and what the run changed applied to the profile.
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QToolButton>

#include "gui/countdown_box.h"
#include "gui/explorer_pane.h"
#include "gui/folder_model.h"
#include "gui/folder_page.h"
#include "gui/gui_run_host.h"
#include "gui/main_actions.h"
#include "gui/main_window.h"
#include "gui/progress_page.h"
#include "gui/run_controller.h"
#include "gui/tray_icon.h"
#include "gui/wait_window.h"
#include "platform/process_start.h"

namespace tarvelo::gui {

// Drives a run from the window through phase_: Idle, Starting, Running, Finished and back to Idle.
// One action serves as Start, Stop and OK, and StartOrStop picks its meaning from the phase.
// Signals from the run host feed the progress page and move the phase on; the controller's
// finished signal then brings the results back into profile_. Editing stays locked from the start
// until the user acknowledges the end, or until a failed check returns to Idle. Running() asks the
// controller rather than phase_, so it is independent of what the button shows.
bool MainWindow::Running() const {
    return run_->Busy();
}

// Call this once, after the controller, progress page and wait window exist: a second call would
// connect everything twice and deliver each event double.
void MainWindow::ConnectRun() {
    GuiRunHost* host = run_->Host();
    ProgressPage* page = progressPage_;
    // The host clearing its log serves as the sign that the run has really begun.
    connect(host, &GuiRunHost::logCleared, this, &MainWindow::OnRunBegan);
    // The colour travels through the signal as an int and is turned back into the enum here.
    connect(host, &GuiRunHost::logLine, page, [page](const QString& text, int colour) {
        page->AppendLog(text, static_cast<run::LogColour>(colour));
    });
    connect(host, &GuiRunHost::titleChanged, this, &MainWindow::ShowRunTitle);
    connect(host, &GuiRunHost::folderShown, page, &ProgressPage::ShowFolder);
    connect(host, &GuiRunHost::statusShown, page, &ProgressPage::ShowStatus);
    connect(host, &GuiRunHost::counterShown, page, &ProgressPage::ShowCounter);
    connect(host, &GuiRunHost::archiveProgress, page, &ProgressPage::ShowArchiveProgress);
    connect(host, &GuiRunHost::sideProgress, page, &ProgressPage::ShowSideProgress);
    connect(host, &GuiRunHost::priorityShown, page, &ProgressPage::ShowPriority);
    connect(host, &GuiRunHost::stopEnabled, this, [this](bool enabled) {
        // Outside the Running phase the same action means Start or OK, and a late signal must not
        // change its state.
        if (phase_ == RunPhase::Running) {
            actions_->actStart->setEnabled(enabled);
        }
    });
    // The wait window stands in for the main window, so exactly one of the two is shown after this
    // signal.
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
    // The slider's choice goes to the controller, and the class in force comes back through
    // priorityShown. ShowPriority blocks the slider's signal, so the two connections form no loop.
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
        // The checks are still going on, so a second press does nothing.
        case RunPhase::Starting:
            return;
        case RunPhase::Running:
            // Disabled at once so that repeated presses do not send more stop requests; a
            // stopEnabled signal can enable it again.
            actions_->actStart->setEnabled(false);
            run_->RequestStop();
            return;
        case RunPhase::Finished:
            AcknowledgeRun();
            return;
    }
    // The phase can be Idle while the controller is still busy, and a second run must not start
    // then.
    if (Running()) {
        return;
    }
    // Nothing may change the profile while its copy is checked and run.
    phase_ = RunPhase::Starting;
    SetRunActionsEnabled(false);
    actions_->actStart->setEnabled(false);
    profile_.Running = true;
    // Start comes last, so a signal arriving during the call finds the phase and the controls
    // already set. OnRunFinished clears the Running flag again.
    run_->Start(profile_, settings_.Values, runMode_.toStdString());
}

void MainWindow::OnRunBegan() {
    phase_ = RunPhase::Running;
    // Until this point the page still shows the previous run's values and log.
    progressPage_->ResetForRun();
    progressPage_->ClearLog();
    pages_->setCurrentWidget(progressPage_);
    btnSelectFolders_->hide();
    btnOptions_->hide();
    btnProgress_->show();
    QAction* start = actions_->actStart;
    start->setText(QStringLiteral("&Stop"));
    start->setStatusTip(QStringLiteral("Abort archiving process"));
    start->setIcon(style()->standardIcon(QStyle::SP_MediaStop));
    // StartOrStop disabled the action for the checks; from here on it works as Stop.
    start->setEnabled(true);
}

// Turns the button into OK and leaves the progress page in view so the log can be read. Editing
// stays locked until AcknowledgeRun.
void MainWindow::OnRunCompleted() {
    phase_ = RunPhase::Finished;
    // Cleared before UpdateCaption so the caption no longer carries the run's title.
    runTitle_.clear();
    UpdateCaption();
    tray_->SetHint(QStringLiteral("Tarvelo"));
    QAction* start = actions_->actStart;
    start->setText(QStringLiteral("&OK"));
    start->setStatusTip(QStringLiteral("Return to the folder list"));
    start->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    start->setEnabled(true);
}

void MainWindow::ApplyRunChanges() {
    // The run worked on its own copy; what it changed (cleaned archive names, results, the
    // absolute-path option) comes back here. Nothing else could change the list meanwhile.
    const Profile& ran = run_->RunProfile();
    // Entries are paired by row number, which makes sense only for lists of equal length.
    // Otherwise no entry is touched, but the option below is still taken over.
    if (ran.Entries.size() == profile_.Entries.size()) {
        for (size_t row = 0; row < ran.Entries.size(); ++row) {
            FolderEntry& entry = profile_.Entries[row];
            // Rows without a difference are neither written nor redrawn.
            if (entry.ArchiveName != ran.Entries[row].ArchiveName ||
                entry.LastSuccess != ran.Entries[row].LastSuccess) {
                entry.ArchiveName = ran.Entries[row].ArchiveName;
                entry.LastSuccess = ran.Entries[row].LastSuccess;
                model_->RowChanged(static_cast<int>(row));
            }
        }
    }
    profile_.Options.AlwaysSaveAbsolutePath = ran.Options.AlwaysSaveAbsolutePath;
}

void MainWindow::OnRunFinished() {
    profile_.Running = false;
    // Done before runFinished is emitted, so receivers already see the results in profile_.
    ApplyRunChanges();
    // These two modes close the window by themselves when the run ends, with an exit code.
    const bool commandLineRun =
        runMode_ == QStringLiteral("x") || runMode_ == QStringLiteral("addtree");
    if (!run_->Started()) {
        // A check failed: back to editing, where the failed check points.
        phase_ = RunPhase::Idle;
        SetRunActionsEnabled(true);
        actions_->actStart->setEnabled(true);
        // With no entries there is nothing to correct in the list, so the focus goes to the
        // explorer, where folders are added.
        if (profile_.Entries.empty()) {
            ShowFolderPage();
            folderPage_->Explorer()->FocusTree();
        }
        Q_EMIT runFinished();
        if (commandLineRun) {
            EndCommandLineRun(kExitNotStarted);
        }
        return;
    }
    // The completed signal normally did this already; without it the button would remain Stop.
    if (phase_ != RunPhase::Finished) {
        OnRunCompleted();
    }
    // The window stays open: the buffers the run kept go back to the system.
    platform::ReleaseFreeMemory();
    if (!run_->LogFilePath().empty()) {
        statusBar()->showMessage(QStringLiteral("Log saved: ") +
                                 QString::fromStdString(run_->LogFilePath()));
    }
    Q_EMIT runFinished();
    if (commandLineRun) {
        // An ErrorCount of 0 gives kExitSuccess, while 1 or more gives kExitRunErrors.
        EndCommandLineRun(run_->State().ErrorCount == 0 ? kExitSuccess : kExitRunErrors);
    }
}

// Undoes both the lock set by StartOrStop and the button changes made by OnRunBegan.
void MainWindow::AcknowledgeRun() {
    phase_ = RunPhase::Idle;
    SetRunActionsEnabled(true);
    QAction* start = actions_->actStart;
    start->setText(QStringLiteral("&Start"));
    start->setStatusTip(QStringLiteral("Begin archiving process"));
    start->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
    start->setEnabled(true);
    btnProgress_->hide();
    btnSelectFolders_->show();
    btnOptions_->show();
    ShowFolderPage();
}

void MainWindow::ShowRunTitle(const QString& title) {
    // The bare program name means there is no run title, so the stored one becomes empty. The tray
    // hint takes the title either way.
    runTitle_ = title == QStringLiteral("Tarvelo") ? QString() : title;
    tray_->SetHint(title);
    UpdateCaption();
}

void MainWindow::EndCommandLineRun(int exitCode) {
    // Stored before close(), so the code is in place when the window handles its closing.
    exitCode_ = exitCode;
    close();
}

}  // namespace tarvelo::gui
