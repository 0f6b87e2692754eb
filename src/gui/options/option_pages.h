// OptionPages: the option pages over the profile's options ("Archiving", "E-mail", "Execute
// application", "FTP"), put in their places in the options view.
#pragma once

#include <QObject>
#include <QString>
#include <functional>

namespace tarvelo {
class FtpSiteTable;
class Profile;
}  // namespace tarvelo

namespace tarvelo::gui {

class ArchivingPage;
class EMailOptionsPage;
class ExecutePage;
class FtpOptionsPage;
class OptionsPage;

class OptionPages : public QObject {
    Q_OBJECT
  public:
    OptionPages(Profile& profile, const FtpSiteTable& sites,
                std::function<QString(const QString& start)> chooseProgram, OptionsPage* view);

    // Shows the profile's options on every page (after an open, a new profile, the defaults).
    void ShowProfile();
    // Turns to the E-mail page with the focus in the log's or the archives' address.
    void FocusLogAddress();
    void FocusArchiveAddress();

    ArchivingPage* Archiving() const { return archiving_; }
    EMailOptionsPage* EMail() const { return email_; }
    ExecutePage* Execute() const { return execute_; }
    FtpOptionsPage* Ftp() const { return ftp_; }

  private:
    OptionsPage* view_;
    ArchivingPage* archiving_;
    EMailOptionsPage* email_;
    ExecutePage* execute_;
    FtpOptionsPage* ftp_;
};

}  // namespace tarvelo::gui
