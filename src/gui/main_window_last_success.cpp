// MainWindow: "Last successful backup: ..." of the current profile in the status bar, from the
// run summaries that tarvelo-run --status reads, and a word when it is overdue.
#include <QLabel>
#include <QStatusBar>
#include <ctime>

#include "gui/main_window.h"
#include "run/run_status.h"

namespace tarvelo::gui {

void MainWindow::ShowLastSuccess(bool warnWhenOverdue) {
    if (profile_.IsUntitled()) {
        lblLastSuccess_->hide();
        return;
    }
    run::ProfileStatus status;
    std::string error;
    const std::time_t now = std::time(nullptr);
    if (!run::ReadProfileStatus(run::SummaryFolders(settings_.Values), profile_.CurrentProfile,
                                status, error)) {
        lblLastSuccess_->setText(QStringLiteral("Last successful backup: unknown"));
        lblLastSuccess_->setToolTip(QString::fromStdString(error));
        lblLastSuccess_->show();
        return;
    }
    const run::Freshness freshness = run::FreshnessOf(status, profile_.MaxAgeDays, now);
    const bool overdue = freshness == run::Freshness::Overdue;
    lblLastSuccess_->setText(QStringLiteral("Last successful backup: ") +
                             QString::fromStdString(run::LastSuccessText(status, now)));
    lblLastSuccess_->setToolTip(
        QStringLiteral("A backup is overdue when the last successful one is %1 days old "
                       "(the profile's MaxAgeDays)")
            .arg(profile_.MaxAgeDays));
    // Red as the log's error lines, so an overdue backup is seen without a box to dismiss.
    lblLastSuccess_->setStyleSheet(overdue ? QStringLiteral("color: white; background: red;")
                                           : QString());
    lblLastSuccess_->show();
    if (warnWhenOverdue && overdue && !Unattended()) {
        statusBar()->showMessage(
            QStringLiteral("Warning: the last successful backup of this profile is older than "
                           "%1 days")
                .arg(profile_.MaxAgeDays));
    }
}

}  // namespace tarvelo::gui
