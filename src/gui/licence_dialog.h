// LicenceDialog (TfrmEULA): the licence text the program comes with, to agree to or decline at
// the first start.
#pragma once

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

namespace tarvelo::gui {

class LicenceDialog : public QDialog {
    Q_OBJECT
  public:
    // `text`: the licence text as installed. Accepted means agreed.
    LicenceDialog(const QString& text, QWidget* parent);

    QPlainTextEdit* TextView() const { return mmEULA_; }
    QPushButton* AgreeButton() const { return btnAgree_; }
    QPushButton* DeclineButton() const { return btnDisagree_; }

  private:
    QPlainTextEdit* mmEULA_;
    QPushButton* btnAgree_;
    QPushButton* btnDisagree_;
};

}  // namespace tarvelo::gui
