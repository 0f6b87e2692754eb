// FtpSiteManagerDialog (TfrmFTPSiteManager): edits the live list of saved FTP sites: a
// navigation bar (DBNavigator: first, prior, next, last, add, delete, post, cancel), the site
// lookup by name (DBLookup), the six fields of the current site and Anonymous. Moving to another
// site and closing post the current edits; the password is edited in a password field only.
#pragma once

#include <QDialog>

#include "profile/ftp_site_table.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QToolButton;

namespace tarvelo::gui {

class FtpSiteManagerDialog : public QDialog {
    Q_OBJECT
  public:
    FtpSiteManagerDialog(FtpSiteTable& table, QWidget* parent);

    // The current site's id (0 when the list is empty) and whether its fields hold edits not
    // yet posted.
    int CurrentId() const { return currentId_; }
    bool Editing() const { return editing_; }

    QComboBox* Lookup() const { return lookup_; }
    QLineEdit* NameEdit() const { return name_; }
    QLineEdit* ServerEdit() const { return server_; }
    QSpinBox* PortEdit() const { return port_; }
    QLineEdit* UserEdit() const { return user_; }
    QLineEdit* PasswordEdit() const { return password_; }
    QLineEdit* RemoteDirEdit() const { return remoteDir_; }
    // The navigation bar's buttons: "First", "Prior", "Next", "Last", "Add", "Delete", "Post",
    // "Cancel" (object names btnFirst ... btnCancel).
    QToolButton* NavigatorButton(const QString& which) const;
    QPushButton* AnonymousButton() const { return anonymous_; }
    QPushButton* CloseButton() const { return close_; }

    // The navigator's steps.
    void MoveTo(int index);
    void AddSite();
    void DeleteSite();
    void Post();
    void CancelEdits();
    // actAnonymousExecute.
    void Anonymous();

  protected:
    void done(int result) override;

  private:
    int CurrentIndex() const;
    FtpSite Edited() const;
    void ShowCurrent();
    void FieldEdited();
    void UpdateControls();

    FtpSiteTable& table_;
    int currentId_ = 0;
    bool editing_ = false;
    bool showing_ = false;
    QComboBox* lookup_;
    QLineEdit* name_;
    QLineEdit* server_;
    QSpinBox* port_;
    QLineEdit* user_;
    QLineEdit* password_;
    QLineEdit* remoteDir_;
    QWidget* navigator_;
    QPushButton* anonymous_;
    QPushButton* close_;
};

}  // namespace tarvelo::gui
