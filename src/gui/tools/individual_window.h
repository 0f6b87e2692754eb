// IndividualWindow (TfrmIndividual): archives every file of a folder into a ZIP archive of its
// own, tests them and deletes the sources on request; the run goes on a worker thread and the
// window cannot be closed while it lasts.
#pragma once

#include <QDialog>
#include <atomic>
#include <functional>
#include <thread>

#include "tools/individual_archiving.h"

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QToolButton;

namespace tarvelo::gui {

class IndividualWindow : public QDialog {
    Q_OBJECT
  public:
    // Chooses a folder (title, start folder); empty when cancelled.
    using FolderChooser = std::function<QString(const QString& title, const QString& start)>;

    IndividualWindow(FolderChooser chooseFolder, QWidget* parent);
    ~IndividualWindow() override;

    bool Running() const { return running_; }

    QLineEdit* edSource;
    QLineEdit* edArchive;
    QLabel* lblSource;
    QLabel* lblArchive;
    QCheckBox* chkSubFolders;
    QCheckBox* chkDeleteSource;
    QCheckBox* chkSameFolder;
    QProgressBar* pbCurrent;
    QProgressBar* pbAll;
    QLabel* lblCurrent;
    QLabel* lblAll;
    QPlainTextEdit* memProgress;
    QPushButton* btnOK;
    QPushButton* btnCancel;
    QAction* actOK;
    QAction* actCancel;
    QAction* actStop;

  Q_SIGNALS:
    // The run has ended and the window is idle again.
    void runFinished();

  public Q_SLOTS:
    void reject() override;

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void actOKExecute();
    void actStopExecute();
    void chkSameFolderClick();
    void ResetGUI();
    void SetButtonAction(QAction* action);
    void Browse(QLineEdit* edit, const QString& title);
    // Starts the run of `files` on the worker thread.
    void StartRun(const tools::IndividualRequest& request, std::vector<std::string> files,
                  std::vector<std::string> archives);
    void RunEnded();

    FolderChooser chooseFolder_;
    QToolButton* browseSource_;
    QToolButton* browseArchive_;
    QAction* buttonAction_ = nullptr;
    std::thread worker_;
    std::atomic<bool> stop_{false};
    bool running_ = false;
};

}  // namespace tarvelo::gui
