// EMailOptionsPage: the two mail switches and their recipients.
#include "gui/options/email_options_page.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QVBoxLayout>

namespace tarvelo::gui {

EMailOptionsPage::EMailOptionsPage(Profile& profile, QWidget* parent)
    : OptionsPanel(profile, parent),
      sendLog_(
          new QCheckBox(QStringLiteral("E-mail the run &log when the task has completed"), this)),
      logAddress_(new QLineEdit(this)),
      mailArchives_(new QCheckBox(QStringLiteral("E-mail each &archive as an attachment"), this)),
      archiveAddress_(new QLineEdit(this)) {
    sendLog_->setObjectName(QStringLiteral("chkSendEMail"));
    logAddress_->setObjectName(QStringLiteral("edEMail"));
    logAddress_->setPlaceholderText(QStringLiteral("admin@example.org"));
    mailArchives_->setObjectName(QStringLiteral("chkMailFiles"));
    archiveAddress_->setObjectName(QStringLiteral("edMailFiles"));
    archiveAddress_->setPlaceholderText(QStringLiteral("vault@example.org"));

    auto group = [this](const QString& title, QCheckBox* box, QLineEdit* address,
                        const QString& caption) {
        auto* frame = new QGroupBox(title, this);
        auto* form = new QFormLayout(frame);
        form->addRow(box);
        form->addRow(caption, address);
        return frame;
    };
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(
        group(QStringLiteral("Run log"), sendLog_, logAddress_, QStringLiteral("Send &to:")));
    layout->addWidget(group(QStringLiteral("Archives"), mailArchives_, archiveAddress_,
                            QStringLiteral("Send t&o:")));
    layout->addStretch(1);

    Bind(sendLog_, &ProfileOptions::SendEMail);
    Bind(logAddress_, &ProfileOptions::EMailAddress);
    Bind(mailArchives_, &ProfileOptions::MailArchives);
    Bind(archiveAddress_, &ProfileOptions::MailArchivesTo);
}

void EMailOptionsPage::ApplyEnables(const OptionEnables& enables) {
    logAddress_->setEnabled(enables.EMailAddress);
    archiveAddress_->setEnabled(enables.MailArchivesTo);
}

}  // namespace tarvelo::gui
