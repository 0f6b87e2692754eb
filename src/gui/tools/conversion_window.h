// ConversionWindow (TfrmConvertFolders): converts the folders of a tree, or the sub-folders of a
// folder, into ZIP archives inside them; the run goes on a worker thread, Abort ends it before
// the next folder, and the window cannot be closed while it lasts.
#pragma once

#include <QDialog>
#include <atomic>
#include <functional>
#include <thread>

class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QToolButton;

namespace tarvelo::gui {

class ConversionWindow : public QDialog {
    Q_OBJECT
  public:
    // Chooses a folder (title, start folder); empty when cancelled.
    using FolderChooser = std::function<QString(const QString& title, const QString& start)>;

    // `folder`: the folder selected in the main window's folder tree.
    ConversionWindow(const QString& folder, FolderChooser chooseFolder, QWidget* parent);
    ~ConversionWindow() override;

    bool Running() const { return running_; }

    QGroupBox* gbOptions;
    QLabel* lFolderName;
    QLineEdit* edFolderName;
    QToolButton* btnExecute;
    QCheckBox* chkIncludeSubFolders;
    QLabel* lCompressionLevel;
    QSpinBox* edCompression;
    QLabel* lIgnoreExtensions;
    QLineEdit* edIgnoreExtensions;
    QPlainTextEdit* Memo;
    QProgressBar* pbArchive;
    QProgressBar* pbAll;
    QPushButton* btnStart;
    QPushButton* btnAbort;
    QAction* actStart;
    QAction* actAbort;
    QAction* actBrowseForFolder;

  Q_SIGNALS:
    // The run has ended and the window is idle again.
    void runFinished();

  public Q_SLOTS:
    void reject() override;

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void actStartExecute();
    void actAbortExecute();
    void actBrowseForFolderExecute();
    void RunEnded();

    FolderChooser chooseFolder_;
    std::thread worker_;
    std::atomic<bool> abort_{false};
    bool running_ = false;
};

}  // namespace tarvelo::gui
