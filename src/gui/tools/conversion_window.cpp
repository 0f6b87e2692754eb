// ConversionWindow: the options, the run on a worker thread and the window's state during it.
#include "gui/tools/conversion_window.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "gui/countdown_box.h"
#include "tools/folder_conversion.h"

namespace tarvelo::gui {

namespace {

// Hands the run's lines and bars to the window's thread.
class WindowHost : public tools::ConversionHost {
  public:
    explicit WindowHost(ConversionWindow* window) : window_(window) {}
    void Line(const std::string& text) override {
        QMetaObject::invokeMethod(
            window_,
            [w = window_, t = QString::fromStdString(text)] { w->Memo->appendPlainText(t); },
            Qt::QueuedConnection);
    }
    void ArchivePercent(int percent) override {
        QMetaObject::invokeMethod(
            window_, [w = window_, percent] { w->pbArchive->setValue(percent); },
            Qt::QueuedConnection);
    }
    void FolderIndex(size_t index) override {
        QMetaObject::invokeMethod(
            window_, [w = window_, index] { w->pbAll->setValue(static_cast<int>(index)); },
            Qt::QueuedConnection);
    }
    void FolderCount(size_t count) {
        // A range of 0 to 0 would show a busy bar instead of the first folder.
        const int last = std::max(1, static_cast<int>(count) - 1);
        QMetaObject::invokeMethod(
            window_, [w = window_, last] { w->pbAll->setRange(0, last); }, Qt::QueuedConnection);
    }

  private:
    ConversionWindow* window_;
};

QToolButton* BrowseButton(QAction* action, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setDefaultAction(action);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return button;
}

}  // namespace

ConversionWindow::ConversionWindow(const QString& folder, FolderChooser chooseFolder,
                                   QWidget* parent)
    : QDialog(parent), chooseFolder_(std::move(chooseFolder)) {
    setObjectName(QStringLiteral("frmConvertFolders"));
    setWindowTitle(QStringLiteral("Convert folders to ZIP archives"));

    actStart = new QAction(QStringLiteral("&Start"), this);
    actStart->setObjectName(QStringLiteral("actStart"));
    actAbort = new QAction(QStringLiteral("&Abort"), this);
    actAbort->setObjectName(QStringLiteral("actAbort"));
    actBrowseForFolder = new QAction(QStringLiteral("..."), this);
    actBrowseForFolder->setObjectName(QStringLiteral("actBrowseForFolder"));
    // Set as the button's text: the text derived from "..." would drop the dots.
    actBrowseForFolder->setIconText(QStringLiteral("..."));
    actBrowseForFolder->setToolTip(QStringLiteral("Choose the folder"));
    connect(actStart, &QAction::triggered, this, &ConversionWindow::actStartExecute);
    connect(actAbort, &QAction::triggered, this, &ConversionWindow::actAbortExecute);
    connect(actBrowseForFolder, &QAction::triggered, this,
            &ConversionWindow::actBrowseForFolderExecute);

    gbOptions = new QGroupBox(QStringLiteral("Options"), this);
    gbOptions->setObjectName(QStringLiteral("gbOptions"));
    edFolderName = new QLineEdit(folder, gbOptions);
    edFolderName->setObjectName(QStringLiteral("edFolderName"));
    edFolderName->setMinimumWidth(360);
    lFolderName = new QLabel(QStringLiteral("&Folder:"), gbOptions);
    lFolderName->setBuddy(edFolderName);
    btnExecute = BrowseButton(actBrowseForFolder, gbOptions);
    btnExecute->setObjectName(QStringLiteral("btnExecute"));
    chkIncludeSubFolders = new QCheckBox(
        QStringLiteral("Include s&ub-folders (the folder itself and every folder below it)"),
        gbOptions);
    chkIncludeSubFolders->setObjectName(QStringLiteral("chkIncludeSubFolders"));
    edCompression = new QSpinBox(gbOptions);
    edCompression->setObjectName(QStringLiteral("edCompression"));
    edCompression->setRange(0, 9);
    edCompression->setValue(6);
    edCompression->setToolTip(QStringLiteral("0 stores the files, 9 packs them smallest"));
    lCompressionLevel = new QLabel(QStringLiteral("&Compression level:"), gbOptions);
    lCompressionLevel->setBuddy(edCompression);
    edIgnoreExtensions = new QLineEdit(gbOptions);
    edIgnoreExtensions->setObjectName(QStringLiteral("edIgnoreExtensions"));
    edIgnoreExtensions->setPlaceholderText(QStringLiteral("bak;tmp"));
    edIgnoreExtensions->setToolTip(
        QStringLiteral("Extensions of the files to leave out, separated by \";\""));
    lIgnoreExtensions = new QLabel(QStringLiteral("&Ignore extensions:"), gbOptions);
    lIgnoreExtensions->setBuddy(edIgnoreExtensions);
    auto* options = new QGridLayout(gbOptions);
    options->addWidget(lFolderName, 0, 0);
    options->addWidget(edFolderName, 0, 1);
    options->addWidget(btnExecute, 0, 2);
    options->addWidget(chkIncludeSubFolders, 1, 1, 1, 2);
    options->addWidget(lCompressionLevel, 2, 0);
    options->addWidget(edCompression, 2, 1, Qt::AlignLeft);
    options->addWidget(lIgnoreExtensions, 3, 0);
    options->addWidget(edIgnoreExtensions, 3, 1, 1, 2);

    Memo = new QPlainTextEdit(this);
    Memo->setObjectName(QStringLiteral("Memo"));
    Memo->setReadOnly(true);
    Memo->setMinimumHeight(160);
    pbArchive = new QProgressBar(this);
    pbArchive->setObjectName(QStringLiteral("pbArchive"));
    pbArchive->setFormat(QStringLiteral("Archive: %p%"));
    pbArchive->hide();
    pbAll = new QProgressBar(this);
    pbAll->setObjectName(QStringLiteral("pbAll"));
    pbAll->setFormat(QStringLiteral("Folders: %p%"));
    pbAll->hide();

    btnStart = new QPushButton(actStart->text(), this);
    btnStart->setObjectName(QStringLiteral("btnStart"));
    btnStart->setDefault(true);
    connect(btnStart, &QPushButton::clicked, actStart, &QAction::trigger);
    connect(actStart, &QAction::changed, btnStart,
            [this] { btnStart->setEnabled(actStart->isEnabled()); });
    btnAbort = new QPushButton(actAbort->text(), this);
    btnAbort->setObjectName(QStringLiteral("btnAbort"));
    connect(btnAbort, &QPushButton::clicked, actAbort, &QAction::trigger);
    connect(actAbort, &QAction::changed, btnAbort,
            [this] { btnAbort->setEnabled(actAbort->isEnabled()); });
    btnAbort->hide();

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnAbort);
    buttons->addWidget(btnStart);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(gbOptions);
    layout->addWidget(Memo, 1);
    layout->addWidget(pbArchive);
    layout->addWidget(pbAll);
    layout->addLayout(buttons);
}

ConversionWindow::~ConversionWindow() {
    abort_ = true;
    if (worker_.joinable()) {
        worker_.join();
    }
}

void ConversionWindow::actBrowseForFolderExecute() {
    const QString folder =
        chooseFolder_ ? chooseFolder_(QStringLiteral("Folder to convert"), edFolderName->text())
                      : QString();
    if (!folder.isEmpty()) {
        edFolderName->setText(folder);
    }
}

void ConversionWindow::actStartExecute() {
    tools::ConversionRequest request;
    request.folder = edFolderName->text().toStdString();
    request.includeSubFolders = chkIncludeSubFolders->isChecked();
    request.packLevel = edCompression->value();
    request.ignoreExtensions = edIgnoreExtensions->text().toStdString();
    const std::string problem = tools::CheckConversionFolder(request.folder);
    if (!problem.empty()) {
        ShowWarning(this, QString::fromStdString(problem));
        edFolderName->setFocus();
        return;
    }
    abort_ = false;
    actAbort->setEnabled(true);
    btnAbort->show();
    pbArchive->setValue(0);
    pbArchive->show();
    pbAll->setRange(0, 100);
    pbAll->setValue(0);
    pbAll->show();
    gbOptions->setEnabled(false);
    actStart->setEnabled(false);
    Memo->clear();
    running_ = true;
    if (worker_.joinable()) {
        worker_.join();
    }
    worker_ = std::thread([this, request] {
        WindowHost host(this);
        const std::vector<std::string> folders = tools::CollectFoldersToConvert(request);
        host.FolderCount(folders.size());
        tools::RunFolderConversion(request, folders, host, abort_);
        QMetaObject::invokeMethod(this, &ConversionWindow::RunEnded, Qt::QueuedConnection);
    });
}

void ConversionWindow::RunEnded() {
    if (worker_.joinable()) {
        worker_.join();
    }
    running_ = false;
    actStart->setEnabled(true);
    pbArchive->setValue(0);
    pbArchive->hide();
    pbAll->hide();
    gbOptions->setEnabled(true);
    btnAbort->hide();
    Q_EMIT runFinished();
}

void ConversionWindow::actAbortExecute() {
    abort_ = true;
    actAbort->setEnabled(false);
}

void ConversionWindow::reject() {
    if (!running_) {
        QDialog::reject();
    }
}

void ConversionWindow::closeEvent(QCloseEvent* event) {
    if (running_) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

}  // namespace tarvelo::gui
