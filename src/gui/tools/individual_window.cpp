// IndividualWindow: the controls, the checks and questions before a run, the run on a worker
// thread and the window's state during it.
#include "gui/tools/individual_window.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "gui/countdown_box.h"
#include "platform/platform.h"

namespace tarvelo::gui {

namespace {

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}
std::string S(const QString& text) {
    return text.toStdString();
}

// Hands the run's lines and bars to the window's thread.
class WindowHost : public tools::IndividualHost {
  public:
    explicit WindowHost(IndividualWindow* window) : window_(window) {}
    void Line(const std::string& text) override {
        QMetaObject::invokeMethod(
            window_, [w = window_, t = Q(text)] { w->memProgress->appendPlainText(t); },
            Qt::QueuedConnection);
    }
    void CurrentPercent(int percent) override {
        QMetaObject::invokeMethod(
            window_, [w = window_, percent] { w->pbCurrent->setValue(percent); },
            Qt::QueuedConnection);
    }
    void AllPercent(int percent) override {
        QMetaObject::invokeMethod(
            window_, [w = window_, percent] { w->pbAll->setValue(percent); }, Qt::QueuedConnection);
    }

  private:
    IndividualWindow* window_;
};

}  // namespace

IndividualWindow::IndividualWindow(FolderChooser chooseFolder, QWidget* parent)
    : QDialog(parent), chooseFolder_(std::move(chooseFolder)) {
    setObjectName(QStringLiteral("frmIndividual"));
    setWindowTitle(QStringLiteral("Archive individual files"));

    edSource = new QLineEdit(this);
    edSource->setObjectName(QStringLiteral("edSource"));
    lblSource = new QLabel(QStringLiteral("&Source folder:"), this);
    lblSource->setBuddy(edSource);
    edArchive = new QLineEdit(this);
    edArchive->setObjectName(QStringLiteral("edArchive"));
    lblArchive = new QLabel(QStringLiteral("A&rchive folder:"), this);
    lblArchive->setBuddy(edArchive);
    browseSource_ = new QToolButton(this);
    auto* browseSource = browseSource_;
    browseSource->setObjectName(QStringLiteral("btnBrowseSource"));
    browseSource->setText(QStringLiteral("..."));
    browseSource->setToolTip(QStringLiteral("Choose the source folder"));
    browseArchive_ = new QToolButton(this);
    auto* browseArchive = browseArchive_;
    browseArchive->setObjectName(QStringLiteral("btnBrowseArchive"));
    browseArchive->setText(QStringLiteral("..."));
    browseArchive->setToolTip(QStringLiteral("Choose the archive folder"));
    connect(browseSource, &QToolButton::clicked, this,
            [this] { Browse(edSource, QStringLiteral("Source folder")); });
    connect(browseArchive, &QToolButton::clicked, this,
            [this] { Browse(edArchive, QStringLiteral("Archive folder")); });
    chkSubFolders = new QCheckBox(QStringLiteral("Include s&ub-folders"), this);
    chkSubFolders->setObjectName(QStringLiteral("chkSubFolders"));
    chkSameFolder =
        new QCheckBox(QStringLiteral("Put each archive in the same &folder as its file"), this);
    chkSameFolder->setObjectName(QStringLiteral("chkSameFolder"));
    chkDeleteSource = new QCheckBox(
        QStringLiteral("&Delete the source files when every archive tested good"), this);
    chkDeleteSource->setObjectName(QStringLiteral("chkDeleteSource"));
    connect(chkSameFolder, &QCheckBox::toggled, this, &IndividualWindow::chkSameFolderClick);

    lblCurrent = new QLabel(QStringLiteral("Current archive:"), this);
    pbCurrent = new QProgressBar(this);
    pbCurrent->setObjectName(QStringLiteral("pbCurrent"));
    lblAll = new QLabel(QStringLiteral("All files:"), this);
    pbAll = new QProgressBar(this);
    pbAll->setObjectName(QStringLiteral("pbAll"));
    memProgress = new QPlainTextEdit(this);
    memProgress->setObjectName(QStringLiteral("memProgress"));
    memProgress->setReadOnly(true);
    memProgress->setMinimumSize(520, 160);

    actOK = new QAction(QStringLiteral("S&tart"), this);
    actOK->setObjectName(QStringLiteral("actOK"));
    actCancel = new QAction(QStringLiteral("&Close"), this);
    actCancel->setObjectName(QStringLiteral("actCancel"));
    actStop = new QAction(QStringLiteral("St&op"), this);
    actStop->setObjectName(QStringLiteral("actStop"));
    connect(actOK, &QAction::triggered, this, &IndividualWindow::actOKExecute);
    connect(actCancel, &QAction::triggered, this, &QDialog::close);
    connect(actStop, &QAction::triggered, this, &IndividualWindow::actStopExecute);
    btnOK = new QPushButton(this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setText(actCancel->text());
    connect(btnCancel, &QPushButton::clicked, actCancel, &QAction::trigger);
    connect(actCancel, &QAction::changed, btnCancel,
            [this] { btnCancel->setEnabled(actCancel->isEnabled()); });
    // The button runs the action it shows: Start, or Stop during a run.
    connect(btnOK, &QPushButton::clicked, this, [this] { buttonAction_->trigger(); });
    for (QAction* action : {actOK, actStop}) {
        connect(action, &QAction::changed, this, [this, action] {
            if (action == buttonAction_) {
                btnOK->setEnabled(action->isEnabled());
            }
        });
    }
    SetButtonAction(actOK);

    auto* fields = new QGridLayout;
    fields->addWidget(lblSource, 0, 0);
    fields->addWidget(edSource, 0, 1);
    fields->addWidget(browseSource, 0, 2);
    fields->addWidget(lblArchive, 1, 0);
    fields->addWidget(edArchive, 1, 1);
    fields->addWidget(browseArchive, 1, 2);
    fields->addWidget(chkSubFolders, 2, 1, 1, 2);
    fields->addWidget(chkSameFolder, 3, 1, 1, 2);
    fields->addWidget(chkDeleteSource, 4, 1, 1, 2);
    fields->addWidget(lblCurrent, 5, 0);
    fields->addWidget(pbCurrent, 5, 1, 1, 2);
    fields->addWidget(lblAll, 6, 0);
    fields->addWidget(pbAll, 6, 1, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(memProgress, 1);
    layout->addLayout(buttons);
    chkSameFolderClick();
}

IndividualWindow::~IndividualWindow() {
    stop_ = true;
    if (worker_.joinable()) {
        worker_.join();
    }
}

void IndividualWindow::SetButtonAction(QAction* action) {
    buttonAction_ = action;
    btnOK->setText(action->text());
    btnOK->setEnabled(action->isEnabled());
}

void IndividualWindow::Browse(QLineEdit* edit, const QString& title) {
    const QString folder = chooseFolder_ ? chooseFolder_(title, edit->text()) : QString();
    if (!folder.isEmpty()) {
        edit->setText(folder);
    }
}

void IndividualWindow::chkSameFolderClick() {
    const bool own = !chkSameFolder->isChecked();
    lblArchive->setEnabled(own);
    edArchive->setEnabled(own);
    browseArchive_->setEnabled(own);
}

void IndividualWindow::actOKExecute() {
    memProgress->clear();
    tools::IndividualRequest request;
    request.source = S(edSource->text());
    request.archiveFolder = S(edArchive->text());
    request.subFolders = chkSubFolders->isChecked();
    request.deleteSource = chkDeleteSource->isChecked();
    request.sameFolder = chkSameFolder->isChecked();

    const tools::IndividualCheck check = tools::CheckIndividualRequest(request);
    if (check == tools::IndividualCheck::ArchiveFolderMissing) {
        if (!AskYesNo(this, Q(tools::CheckText(check)), true)) {
            return;
        }
        if (!platform::ForceDirectories(request.archiveFolder)) {
            ShowError(this, QString::fromUtf8(tools::kFolderNotCreated));
            return;
        }
    } else if (check != tools::IndividualCheck::Ok) {
        ShowWarning(this, Q(tools::CheckText(check)));
        (check == tools::IndividualCheck::NoArchiveFolder ? edArchive : edSource)->setFocus();
        return;
    }
    std::vector<std::string> files = tools::ListFilesToArchive(request);
    if (files.empty()) {
        ShowWarning(this, QString::fromUtf8(tools::kNoFilesFound));
        return;
    }
    if (!AskYesNo(this, Q(tools::FilesFoundQuestion(files.size())), true)) {
        return;
    }
    std::vector<std::string> archives = tools::IndividualArchiveNames(request, files);
    if (tools::AnyArchiveExists(archives)) {
        ShowWarning(this, QString::fromUtf8(tools::kArchivesExist));
        return;
    }
    StartRun(request, std::move(files), std::move(archives));
}

void IndividualWindow::StartRun(const tools::IndividualRequest& request,
                                std::vector<std::string> files, std::vector<std::string> archives) {
    running_ = true;
    actOK->setEnabled(false);
    actCancel->setEnabled(false);
    stop_ = false;
    actStop->setEnabled(true);
    SetButtonAction(actStop);
    for (QWidget* w : std::initializer_list<QWidget*>{lblSource, edSource, chkSubFolders,
                                                      chkDeleteSource, chkSameFolder, lblArchive,
                                                      edArchive, browseSource_, browseArchive_}) {
        w->setEnabled(false);
    }
    if (worker_.joinable()) {
        worker_.join();
    }
    worker_ =
        std::thread([this, request, files = std::move(files), archives = std::move(archives)] {
            WindowHost host(this);
            tools::RunIndividualArchiving(request, files, archives, host, stop_);
            QMetaObject::invokeMethod(this, &IndividualWindow::RunEnded, Qt::QueuedConnection);
        });
}

void IndividualWindow::RunEnded() {
    if (worker_.joinable()) {
        worker_.join();
    }
    running_ = false;
    ResetGUI();
    Q_EMIT runFinished();
}

void IndividualWindow::actStopExecute() {
    stop_ = true;
    actStop->setEnabled(false);
}

void IndividualWindow::ResetGUI() {
    actCancel->setEnabled(true);
    actOK->setEnabled(true);
    actStop->setEnabled(true);
    SetButtonAction(actOK);
    pbCurrent->setValue(0);
    pbAll->setValue(0);
    for (QWidget* w : std::initializer_list<QWidget*>{lblSource, edSource, chkSubFolders,
                                                      chkDeleteSource, chkSameFolder, lblArchive,
                                                      edArchive, browseSource_, browseArchive_}) {
        w->setEnabled(true);
    }
    chkSameFolderClick();
}

void IndividualWindow::reject() {
    if (!running_) {
        QDialog::reject();
    }
}

void IndividualWindow::closeEvent(QCloseEvent* event) {
    if (running_) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

}  // namespace tarvelo::gui
