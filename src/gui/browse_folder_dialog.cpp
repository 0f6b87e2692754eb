// BrowseFolderDialog: recent destinations, folder tree and Locate.
#include "gui/browse_folder_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

#include "gui/countdown_box.h"
#include "platform/platform.h"

namespace tarvelo::gui {

// Lets the user pick a folder by typing it, choosing a recent one or clicking in a tree; the text
// of the editable box is the result. A new current folder in the tree writes its path into the
// box, and Locate goes the other way, from the box to the tree, asking before it creates a missing
// folder. The first show runs Locate once, so the tree starts at the initial text.
BrowseFolderDialog::BrowseFolderDialog(const QStringList& recent, QWidget* parent)
    : QDialog(parent),
      favourites_(new QComboBox(this)),
      model_(new QFileSystemModel(this)),
      tree_(new QTreeView(this)) {
    setObjectName(QStringLiteral("frmBrowseFolder"));
    setWindowTitle(QStringLiteral("Browse for destination folder of archive"));
    favourites_->setObjectName(QStringLiteral("cbFavourites"));
    favourites_->setEditable(true);
    favourites_->addItems(recent);
    favourites_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    model_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Hidden);
    model_->setRootPath(QDir::rootPath());
    tree_->setObjectName(QStringLiteral("ShellTree"));
    tree_->setModel(model_);
    // Only the name column stays visible. The loop needs the model to be set on the tree already,
    // since the view has no columns to hide before that.
    for (int column = 1; column < model_->columnCount(); ++column) {
        tree_->hideColumn(column);
    }
    tree_->setHeaderHidden(true);
    auto* locate = new QPushButton(QStringLiteral("&Locate"), this);
    locate->setObjectName(QStringLiteral("btnLocate"));
    connect(locate, &QPushButton::clicked, this, &BrowseFolderDialog::Locate);
    // setModel creates the selection model, so this connection has to come after it. Changing the
    // box text does not move the tree, so the two cannot call each other in a loop.
    connect(tree_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                favourites_->setEditText(model_->filePath(current));
            });
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* top = new QHBoxLayout();
    top->addWidget(favourites_, 1);
    top->addWidget(locate);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(tree_, 1);
    layout->addWidget(buttons);
    resize(480, 420);
    if (recent.isEmpty()) {
        favourites_->setEditText(QDir::homePath());
    } else {
        favourites_->setCurrentIndex(0);
    }
}

// The result is the box text as it stands, whether or not it names an existing folder.
QString BrowseFolderDialog::Folder() const {
    return favourites_->currentText();
}

void BrowseFolderDialog::SetFolder(const QString& folder) {
    favourites_->setEditText(folder);
}

void BrowseFolderDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Show events can come more than once; the flag keeps later ones from moving the tree away
    // from what the user has selected.
    if (!located_) {
        located_ = true;
        Locate();
    }
}

void BrowseFolderDialog::Locate() {
    const QString folder = Folder();
    // An empty path needs its own test because QDir takes it as the current directory, which would
    // pass as existing.
    if (!folder.isEmpty() && QDir(folder).exists()) {
        tree_->setCurrentIndex(model_->index(folder));
        tree_->scrollTo(tree_->currentIndex());
        tree_->setFocus();
        return;
    }
    // The question below is asked only for a non-empty text and a visible dialog; a call before
    // the dialog is shown ends quietly.
    if (folder.isEmpty() || !isVisible()) {
        return;
    }
    // Yes is the default, so an unanswered question creates the folder when its countdown ends.
    if (!AskYesNo(this,
                  QStringLiteral("Folder ") + folder +
                      QStringLiteral(" does not exist, do you want to create it?"),
                  true)) {
        return;
    }
    if (!platform::ForceDirectories(folder.toStdString())) {
        ShowError(this, QStringLiteral("Folder could not be created."));
        return;
    }
    tree_->setCurrentIndex(model_->index(folder));
    tree_->setFocus();
}

}  // namespace tarvelo::gui
