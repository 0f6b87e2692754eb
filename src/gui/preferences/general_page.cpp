// GeneralPage: start-up folder and the program's behaviour flags.
#include "gui/preferences/general_page.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

#include "gui/preferences/path_field.h"

namespace tarvelo::gui {

// Builds the form for the start-up folder and the behaviour flags and carries their values between
// the widgets and a Settings object. ShowSettings fills the widgets, and CollectSettings reads
// them back into the caller's copy, so an edit made here stays in the widgets until the dialog
// collects and applies it. A flag has the same sense in its box and in its setting, with no
// inversion. A new flag needs a line in both methods, or it is either not shown or not kept.
GeneralPage::GeneralPage(const PreferencesServices& services, QWidget* parent)
    : PreferencesPage(parent),
      disableProfileChanged_(
          new QCheckBox(QStringLiteral("&Do not ask to save a changed profile"), this)),
      neverUpdate_(new QCheckBox(QStringLiteral("&Never check for updates"), this)),
      ftpUseTLS_(
          new QCheckBox(QStringLiteral("FTP uploads use &TLS when the server offers it"), this)),
      notifyOnSuccess_(new QCheckBox(
          QStringLiteral("Tell the desktop about &good unattended runs as well"), this)) {
    setObjectName(QStringLiteral("tsGeneral"));
    // The chooser holds its own copy of the services because it runs on a later click, when the
    // reference passed to this constructor may have ended.
    startupFolder_ = new PathField(
        QStringLiteral("edStartupFolder"),
        [services](const QString& current) {
            return services.chooseFolder(QStringLiteral("Start-up folder"), current);
        },
        this);
    disableProfileChanged_->setObjectName(QStringLiteral("chkDisableProfileChanged"));
    neverUpdate_->setObjectName(QStringLiteral("chkNeverUpdate"));
    ftpUseTLS_->setObjectName(QStringLiteral("chkFTPUseTLS"));
    notifyOnSuccess_->setObjectName(QStringLiteral("chkNotifyOnSuccess"));
    notifyOnSuccess_->setToolTip(
        QStringLiteral("A run from a timer or the command line that fails, is stopped or does "
                       "not start always says so in a desktop notification."));
    ftpUseTLS_->setToolTip(
        QStringLiteral("A server whose certificate cannot be trusted then fails the upload. "
                       "Off: plain FTP for an old server; the password travels in clear."));

    auto* startup = new QGroupBox(QStringLiteral("Start-up"), this);
    auto* startupForm = new QFormLayout(startup);
    // The row's label takes the path field as its buddy, so Alt+E lands in the edit field through
    // the focus proxy that PathField sets.
    startupForm->addRow(QStringLiteral("&Explorer folder:"), startupFolder_);
    auto* hint = new QLabel(
        QStringLiteral("Empty: the folder selected when Tarvelo was last closed."), startup);
    // The null label leaves the left column empty, which puts the hint directly under the folder
    // field.
    startupForm->addRow(QString(), hint);
    auto* behaviour = new QGroupBox(QStringLiteral("Behaviour"), this);
    auto* behaviourLayout = new QVBoxLayout(behaviour);
    // Adding a box to this layout moves it from the page to the group box, which owns it from then
    // on.
    behaviourLayout->addWidget(disableProfileChanged_);
    behaviourLayout->addWidget(neverUpdate_);
    behaviourLayout->addWidget(ftpUseTLS_);
    behaviourLayout->addWidget(notifyOnSuccess_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(startup);
    layout->addWidget(behaviour);
    layout->addStretch(1);
}

void GeneralPage::ShowSettings(const Settings& settings) {
    startupFolder_->SetText(QString::fromStdString(settings.DefaultStartupFolder));
    disableProfileChanged_->setChecked(settings.DisableProfileChangedWarning);
    neverUpdate_->setChecked(settings.NeverCheckForUpdates);
    ftpUseTLS_->setChecked(settings.FTPUseTLS);
    notifyOnSuccess_->setChecked(settings.NotifyOnSuccess);
}

// Writes only the members this page edits; the rest of `edited` keeps what the caller and the
// other pages put there. The folder is taken as typed, with no check here that it exists.
void GeneralPage::CollectSettings(Settings& edited) const {
    edited.DefaultStartupFolder = startupFolder_->Text().toStdString();
    edited.DisableProfileChangedWarning = disableProfileChanged_->isChecked();
    edited.NeverCheckForUpdates = neverUpdate_->isChecked();
    edited.FTPUseTLS = ftpUseTLS_->isChecked();
    edited.NotifyOnSuccess = notifyOnSuccess_->isChecked();
}

}  // namespace tarvelo::gui
