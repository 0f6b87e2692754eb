// FtpOptionsPage: the FTP upload options and the saved-site lookup.
#include "gui/options/ftp_options_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>

#include "profile/ftp_site_table.h"

namespace tarvelo::gui {

FtpOptionsPage::FtpOptionsPage(Profile& profile, const FtpSiteTable& sites, QWidget* parent)
    : OptionsPanel(profile, parent),
      sites_(sites),
      upload_(new QCheckBox(QStringLiteral("&Upload the archives to an FTP server"), this)),
      lookup_(new QComboBox(this)),
      server_(new QLineEdit(this)),
      port_(new QSpinBox(this)),
      user_(new QLineEdit(this)),
      password_(new QLineEdit(this)),
      passwordNotStored_(new QLabel(this)),
      folder_(new QLineEdit(this)) {
    upload_->setObjectName(QStringLiteral("chkFTP"));
    lookup_->setObjectName(QStringLiteral("DBLookup"));
    lookup_->setPlaceholderText(QStringLiteral("Choose a saved site to copy its fields"));
    lookup_->setToolTip(
        QStringLiteral("Copies the server, port, user, password and remote "
                       "folder of a saved site into this profile"));
    server_->setObjectName(QStringLiteral("edFTPServer"));
    server_->setPlaceholderText(QStringLiteral("ftp.example.org"));
    port_->setObjectName(QStringLiteral("edFTPPort"));
    port_->setRange(1, 65535);
    port_->setMaximumWidth(110);
    user_->setObjectName(QStringLiteral("edFTPUser"));
    password_->setObjectName(QStringLiteral("edFTPPass"));
    password_->setEchoMode(QLineEdit::Password);
    passwordNotStored_->setObjectName(QStringLiteral("lblFTPPassNotStored"));
    passwordNotStored_->setWordWrap(true);
    passwordNotStored_->setText(
        QStringLiteral("The profile holds this password in clear, which is never used: type it "
                       "here and it is stored in the obscured form."));
    passwordNotStored_->hide();
    folder_->setObjectName(QStringLiteral("edFTPFolder"));
    folder_->setPlaceholderText(QStringLiteral("/backups"));

    auto* frame = new QGroupBox(QStringLiteral("Server"), this);
    auto* form = new QFormLayout(frame);
    form->addRow(QStringLiteral("Saved &site:"), lookup_);
    form->addRow(QStringLiteral("&Server:"), server_);
    form->addRow(QStringLiteral("&Port:"), port_);
    form->addRow(QStringLiteral("&User name:"), user_);
    form->addRow(QStringLiteral("Pass&word:"), password_);
    form->addRow(QString(), passwordNotStored_);
    form->addRow(QStringLiteral("Remote &folder:"), folder_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(upload_);
    layout->addWidget(frame);
    layout->addStretch(1);

    Bind(upload_, &ProfileOptions::UploadToFTP);
    Bind(server_, &ProfileOptions::FTPServer);
    Bind(port_, &ProfileOptions::FTPPort);
    Bind(user_, &ProfileOptions::FTPUser);
    Bind(password_, &ProfileOptions::FTPPass);
    Bind(folder_, &ProfileOptions::FTPFolder);
    connect(password_, &QLineEdit::textChanged, this, [this] {
        if (!Showing()) {
            profile_.Options.FTPPassNotStored = false;
            passwordNotStored_->hide();
        }
    });
    connect(lookup_, &QComboBox::activated, this,
            [this](int index) { CopySite(lookup_->itemText(index)); });
}

void FtpOptionsPage::RefreshSites() {
    const QString current = lookup_->currentText();
    lookup_->clear();
    for (const FtpSite& site : sites_.Sites()) {
        lookup_->addItem(QString::fromStdString(site.name));
    }
    lookup_->setCurrentIndex(lookup_->findText(current));
}

void FtpOptionsPage::CopySite(const QString& name) {
    const FtpSite* site = sites_.FindByName(name.toStdString());
    if (site == nullptr) {
        return;
    }
    ApplyFtpSite(profile_.Options, *site);
    ShowProfile();
    Edited();
}

void FtpOptionsPage::ShowExtras() {
    passwordNotStored_->setVisible(profile_.Options.FTPPassNotStored);
}

void FtpOptionsPage::showEvent(QShowEvent* event) {
    OptionsPanel::showEvent(event);
    // The sites may have been edited since the page was last shown.
    RefreshSites();
}

void FtpOptionsPage::ApplyEnables(const OptionEnables& enables) {
    for (QWidget* field :
         std::initializer_list<QWidget*>{lookup_, server_, port_, user_, password_, folder_}) {
        field->setEnabled(enables.FTPFields);
    }
}

}  // namespace tarvelo::gui
