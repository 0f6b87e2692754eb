// FolderPage: explorer pane, folder list and the details labels.
#include "gui/folder_page.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QSplitter>
#include <QVBoxLayout>

#include "folderlist/folder_list_ops.h"
#include "gui/explorer_pane.h"
#include "gui/folder_list_view.h"
#include "gui/folder_model.h"

namespace tarvelo::gui {

// Arranges the explorer beside the folder list and keeps three detail labels in step with the
// list's selection. Changes of selection, model resets and changed rows all lead to
// RefreshDetails, which uses the selected row numbers as indexes into the profile's entries; list
// rows and entries must therefore stay in the same order. Column and pane sizes are recomputed
// only on request, with RepositionPanes calling the narrower sizing methods in turn.
FolderPage::FolderPage(Profile& profile, FolderModel* model, QWidget* parent)
    : QWidget(parent),
      profile_(profile),
      model_(model),
      explorer_(new ExplorerPane(this)),
      list_(new FolderListView(this)),
      splitter_(new QSplitter(Qt::Horizontal, this)) {
    setObjectName(QStringLiteral("pnlSelectFolders"));
    list_->setModel(model_);

    auto* right = new QWidget(this);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addWidget(list_, 1);
    auto* details = new QGridLayout();
    details->setVerticalSpacing(3);
    const char* captions[3] = {"Folder:", "Archive name:", "Details:"};
    const char* captionNames[3] = {"lFolderName", "lArchiveName", "lFolderDetails"};
    const char* valueNames[3] = {"lblFolderName", "lblArchiveName", "lblFolderDetails"};
    for (int i = 0; i < 3; ++i) {
        captions_[i] = new QLabel(QString::fromLatin1(captions[i]), right);
        captions_[i]->setObjectName(QString::fromLatin1(captionNames[i]));
        values_[i] = new QLabel(right);
        values_[i]->setObjectName(QString::fromLatin1(valueNames[i]));
        values_[i]->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // With the width hint ignored, a long path is cut off instead of forcing the whole right
        // pane wider.
        values_[i]->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        details->addWidget(captions_[i], i, 0);
        details->addWidget(values_[i], i, 1);
    }
    details->setColumnStretch(1, 1);
    rightLayout->addLayout(details);

    splitter_->setObjectName(QStringLiteral("SplitterTree"));
    splitter_->addWidget(explorer_);
    splitter_->addWidget(right);
    // Shares of 1 and 3 match the quarter that RepositionPanes gives the explorer.
    splitter_->setStretchFactor(0, 1);
    splitter_->setStretchFactor(1, 3);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter_);

    // The selection model comes into being with setModel, so this has to follow it. Giving the
    // list another model later would leave this connection on the old selection.
    connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &FolderPage::RefreshDetails);
    // A reset clears the selection without a selectionChanged signal, so the labels need this
    // second trigger.
    connect(model_, &QAbstractItemModel::modelReset, this, &FolderPage::RefreshDetails);
    connect(model_, &QAbstractItemModel::dataChanged, this, &FolderPage::RefreshDetails);
    RefreshDetails();
}

void FolderPage::RefreshDetails() {
    const std::vector<size_t> rows = list_->SelectedRows();
    // The bounds test covers a selected row that no longer has an entry.
    const bool one = rows.size() == 1 && rows.front() < profile_.Entries.size();
    if (one) {
        const FolderEntry& entry = profile_.Entries[rows.front()];
        values_[0]->setText(QString::fromStdString(entry.Folder));
        values_[1]->setText(QString::fromStdString(entry.ArchiveName));
        values_[2]->setText(QString::fromStdString(FolderDetailsText(entry)));
    }
    for (int i = 0; i < 3; ++i) {
        // Hidden labels keep their last text, so DetailsText alone does not tell whether an entry
        // is selected; DetailsVisible does.
        captions_[i]->setVisible(one);
        values_[i]->setVisible(one);
    }
}

bool FolderPage::DetailsVisible() const {
    // isHidden reports the label's own setting; isVisible would also be false while the page
    // itself is not on screen.
    return !values_[0]->isHidden();
}

QString FolderPage::DetailsText(int line) const {
    return line >= 0 && line < 3 ? values_[line]->text() : QString();
}

void FolderPage::ResetColumns() {
    std::array<int, kFolderColumnCount> captions{};
    // The header's size hints give the room each caption needs in the current font.
    for (int column = 0; column < kFolderColumnCount; ++column)
        captions[static_cast<size_t>(column)] = list_->header()->sectionSizeHint(column);
    const auto widths =
        FitColumnsToCaptions(FolderColumnWidths(list_->viewport()->width()), captions);
    for (int column = 0; column < kFolderColumnCount; ++column) {
        list_->setColumnWidth(column, widths[static_cast<size_t>(column)]);
    }
    list_->header()->setSortIndicatorShown(false);
}

void FolderPage::ShowSortIndicator(int column, bool ascending) {
    list_->header()->setSortIndicatorShown(true);
    list_->header()->setSortIndicator(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

int FolderPage::ExplorerWidth() const {
    return explorer_->width();
}

void FolderPage::SetExplorerWidth(int width) {
    // A splitter without a width yet is treated as four times the wanted width. For 200 that gives
    // sizes 200 and 600, a ratio the splitter can scale later. The lower limit of 0 covers a
    // request wider than the splitter.
    const int total = splitter_->width() > 0 ? splitter_->width() : width * 4;
    splitter_->setSizes({width, std::max(0, total - width)});
}

void FolderPage::RepositionPanes() {
    // A page of 1000 by 800 gives the explorer 250 and its file list 200. The columns come last
    // because they are measured from the list's viewport, which the new explorer width changes.
    SetExplorerWidth(width() / 4);
    explorer_->SetFileListHeight(height() / 4);
    explorer_->Refresh();
    ResetColumns();
}

}  // namespace tarvelo::gui
