// OptionPages: creating the option pages and showing the profile on them.
#include "gui/options/option_pages.h"

#include <QLineEdit>

#include "gui/options/archiving_page.h"
#include "gui/options/email_options_page.h"
#include "gui/options/execute_page.h"
#include "gui/options/ftp_options_page.h"
#include "gui/options_page.h"

namespace tarvelo::gui {

OptionPages::OptionPages(Profile& profile, const FtpSiteTable& sites,
                         std::function<QString(const QString& start)> chooseProgram,
                         OptionsPage* view)
    : QObject(view),
      view_(view),
      archiving_(new ArchivingPage(profile, view)),
      email_(new EMailOptionsPage(profile, view)),
      execute_(new ExecutePage(profile, std::move(chooseProgram), view)),
      ftp_(new FtpOptionsPage(profile, sites, view)) {
    view->InstallPage(QStringLiteral("Archiving"), archiving_);
    view->InstallPage(QStringLiteral("E-mail"), email_);
    view->InstallPage(QStringLiteral("Execute application"), execute_);
    view->InstallPage(QStringLiteral("FTP"), ftp_);
    ShowProfile();
}

void OptionPages::ShowProfile() {
    for (OptionsPanel* page :
         std::initializer_list<OptionsPanel*>{archiving_, email_, execute_, ftp_}) {
        page->ShowProfile();
    }
}

void OptionPages::FocusLogAddress() {
    view_->SelectCategory(QStringLiteral("E-mail"));
    email_->LogAddress()->setFocus();
}

void OptionPages::FocusArchiveAddress() {
    view_->SelectCategory(QStringLiteral("E-mail"));
    email_->ArchiveAddress()->setFocus();
}

}  // namespace tarvelo::gui
