// LogsPage: saving the run logs.
#include "gui/preferences/logs_page.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "gui/preferences/path_field.h"

namespace tarvelo::gui {

// Lets the user keep the log of each run and choose the folder for those logs. The check box
// governs whether the folder field can be used, both while the user toggles it and when
// ShowSettings loads stored values.
LogsPage::LogsPage(const PreferencesServices& services, QWidget* parent)
    : PreferencesPage(parent),
      saveLogs_(new QCheckBox(QStringLiteral("&Keep every run's log, in a file named with the "
                                             "run's date"),
                              this)) {
    setObjectName(QStringLiteral("tsLogs"));
    saveLogs_->setObjectName(QStringLiteral("chkSaveLogs"));
    folder_ = new PathField(
        QStringLiteral("edLogSaveFolder"),
        [services](const QString& current) {
            return services.chooseFolder(QStringLiteral("Folder for the run logs"), current);
        },
        this);
    auto* note = new QLabel(QStringLiteral("Off: only the latest run's log is kept, as "
                                           "tarvelo.txt in Tarvelo's own state folder."),
                            this);
    note->setWordWrap(true);
    auto* form = new QFormLayout();
    form->addRow(saveLogs_);
    form->addRow(QStringLiteral("Log &folder:"), folder_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(note);
    layout->addStretch(1);
    // Disabling the path field also disables its edit field and browse button, which are its
    // children.
    connect(saveLogs_, &QCheckBox::toggled, folder_, &QWidget::setEnabled);
}

void LogsPage::ShowSettings(const Settings& settings) {
    saveLogs_->setChecked(settings.SaveLogs);
    folder_->SetText(QString::fromStdString(settings.LogFolder));
    // A box that already has the loaded state emits no toggled signal: with SaveLogs false on a
    // new page, the connection alone would leave the folder enabled.
    folder_->setEnabled(settings.SaveLogs);
}

void LogsPage::CollectSettings(Settings& edited) const {
    edited.SaveLogs = saveLogs_->isChecked();
    // The folder is stored even while its field is disabled, so switching the logs off does not
    // lose the path.
    edited.LogFolder = folder_->Text().toStdString();
}

}  // namespace tarvelo::gui
