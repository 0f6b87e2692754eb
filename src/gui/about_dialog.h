// AboutDialog (TfrmAboutNew): the program's name and version with its build date, links to the
// help, the update notice and a support message, and a licence page.
#pragma once

#include <QDialog>
#include <functional>

class QLabel;
class QTabWidget;

namespace tarvelo::gui {

class AboutDialog : public QDialog {
    Q_OBJECT
  public:
    struct Links {
        std::function<void()> openHelp;          // the help page
        std::function<void()> showUpdateNotice;  // how updates come
        std::function<void(const QUrl&)> openUrl;
    };

    // `licenceText`: the installed licence text for the licence page (empty: none installed).
    AboutDialog(const QString& licenceText, Links links, QWidget* parent);

    QTabWidget* Pages() const { return pcAbout_; }
    QLabel* VersionLabel() const { return lblVersion_; }
    QLabel* LicenceLabel() const { return lblEULA_; }

  private:
    Links links_;
    QTabWidget* pcAbout_;
    QLabel* lblVersion_;
    QLabel* lblEULA_;
};

}  // namespace tarvelo::gui
