// EMailPage: the SMTP settings.
#include "gui/preferences/email_page.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>

namespace tarvelo::gui {

EMailPage::EMailPage(QWidget* parent)
    : PreferencesPage(parent),
      server_(new QLineEdit(this)),
      port_(new QSpinBox(this)),
      authenticate_(new QCheckBox(QStringLiteral("The server requires a log-in"), this)),
      user_(new QLineEdit(this)),
      password_(new QLineEdit(this)),
      passwordNotStored_(new QLabel(this)),
      sender_(new QLineEdit(this)),
      useTLS_(new QCheckBox(QStringLiteral("Use TLS when the server offers it"), this)) {
    setObjectName(QStringLiteral("tsEMail"));
    server_->setObjectName(QStringLiteral("edSMTPServer"));
    server_->setPlaceholderText(QStringLiteral("mail.example.org"));
    port_->setObjectName(QStringLiteral("edSMTPPort"));
    port_->setRange(0, 65535);
    authenticate_->setObjectName(QStringLiteral("cbSMTPAuthenticate"));
    user_->setObjectName(QStringLiteral("edSMTPUser"));
    password_->setObjectName(QStringLiteral("edSMTPPassword"));
    // Masked, and neither copied nor dragged out of the field.
    password_->setEchoMode(QLineEdit::Password);
    passwordNotStored_->setObjectName(QStringLiteral("lblPasswordNotStored"));
    passwordNotStored_->setWordWrap(true);
    passwordNotStored_->setText(
        QStringLiteral("The settings file holds this password in clear, which is never used: "
                       "type it here and it is stored in the obscured form."));
    passwordNotStored_->hide();
    sender_->setObjectName(QStringLiteral("edEMailFrom"));
    sender_->setPlaceholderText(QStringLiteral("backup@example.org"));
    useTLS_->setObjectName(QStringLiteral("chkSMTPUseTLS"));
    useTLS_->setToolTip(
        QStringLiteral("A server whose certificate cannot be trusted then fails the mail. Off: "
                       "plain SMTP for an old server; the password travels in clear."));

    auto* form = new QFormLayout();
    form->addRow(QStringLiteral("SMTP &server:"), server_);
    form->addRow(QStringLiteral("&Port:"), port_);
    form->addRow(QString(), useTLS_);
    form->addRow(QString(), authenticate_);
    form->addRow(QStringLiteral("&User name:"), user_);
    form->addRow(QStringLiteral("Pass&word:"), password_);
    form->addRow(QString(), passwordNotStored_);
    form->addRow(QStringLiteral("Sender &address:"), sender_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addStretch(1);

    auto applyAuthenticate = [this](bool on) {
        user_->setEnabled(on);
        password_->setEnabled(on);
    };
    connect(authenticate_, &QCheckBox::toggled, this, applyAuthenticate);
    applyAuthenticate(false);
}

void EMailPage::ShowSettings(const Settings& settings) {
    server_->setText(QString::fromStdString(settings.SMTPServer));
    port_->setValue(settings.SMTPPort);
    authenticate_->setChecked(settings.SMTPAuthenticate);
    user_->setText(QString::fromStdString(settings.SMTPUser));
    password_->setText(QString::fromStdString(settings.SMTPPassword));
    passwordNotStored_->setVisible(settings.SMTPPasswordNotStored);
    sender_->setText(QString::fromStdString(settings.SMTPEMail));
    useTLS_->setChecked(settings.SMTPUseTLS);
}

void EMailPage::CollectSettings(Settings& edited) const {
    edited.SMTPServer = server_->text().toStdString();
    edited.SMTPPort = port_->value();
    edited.SMTPAuthenticate = authenticate_->isChecked();
    edited.SMTPUser = user_->text().toStdString();
    edited.SMTPPassword = password_->text().toStdString();
    edited.SMTPEMail = sender_->text().toStdString();
    edited.SMTPUseTLS = useTLS_->isChecked();
}

}  // namespace tarvelo::gui
