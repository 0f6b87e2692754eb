// FolderPage: explorer pane, folder list and the details labels.
#include "gui/folder_page.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QSplitter>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>
#include <vector>

#include "folderlist/folder_list_ops.h"
#include "gui/explorer_pane.h"
#include "gui/folder_list_view.h"
#include "gui/folder_model.h"

namespace tarvelo::gui {

// Lays out the explorer beside the folder list and its details labels, and keeps labels and
// columns in step with the model. Changes of selection or data lead to RefreshDetails, while
// resets and inserted rows also lead to WidenFolderColumn. RepositionPanes restores the standard
// layout from the outside in: panes first, then columns, whose widths depend on the list's. The
// list needs its model before the connections are made, because its selection model comes with it.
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
    // Index i ties caption, value and grid row together; RefreshDetails and DetailsText rely on
    // the same order.
    for (int i = 0; i < 3; ++i) {
        captions_[i] = new QLabel(QString::fromLatin1(captions[i]), right);
        captions_[i]->setObjectName(QString::fromLatin1(captionNames[i]));
        values_[i] = new QLabel(right);
        values_[i]->setObjectName(QString::fromLatin1(valueNames[i]));
        values_[i]->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // A long path would otherwise set the label's minimum width and force the whole pane
        // wider.
        values_[i]->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        details->addWidget(captions_[i], i, 0);
        details->addWidget(values_[i], i, 1);
    }
    details->setColumnStretch(1, 1);
    rightLayout->addLayout(details);

    splitter_->setObjectName(QStringLiteral("SplitterTree"));
    splitter_->addWidget(explorer_);
    splitter_->addWidget(right);
    splitter_->setStretchFactor(0, 1);
    splitter_->setStretchFactor(1, 3);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter_);

    connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &FolderPage::RefreshDetails);
    // A model reset clears the selection without a selectionChanged signal, so the labels would go
    // on showing the old entry without this.
    connect(model_, &QAbstractItemModel::modelReset, this, &FolderPage::RefreshDetails);
    connect(model_, &QAbstractItemModel::modelReset, this, &FolderPage::WidenFolderColumn);
    connect(model_, &QAbstractItemModel::rowsInserted, this, &FolderPage::WidenFolderColumn);
    connect(model_, &QAbstractItemModel::dataChanged, this, &FolderPage::RefreshDetails);
    RefreshDetails();
}

void FolderPage::RefreshDetails() {
    const std::vector<size_t> rows = list_->SelectedRows();
    // The row is checked against the entries as well, so a row past their end hides the labels
    // instead of reading outside the vector.
    const bool one = rows.size() == 1 && rows.front() < profile_.Entries.size();
    if (one) {
        const FolderEntry& entry = profile_.Entries[rows.front()];
        values_[0]->setText(QString::fromStdString(entry.Folder));
        values_[1]->setText(QString::fromStdString(entry.ArchiveName));
        values_[2]->setText(QString::fromStdString(FolderDetailsText(entry)));
    }
    // When hidden, the labels keep their last text, so DetailsText is meaningful only while
    // DetailsVisible is true.
    for (int i = 0; i < 3; ++i) {
        captions_[i]->setVisible(one);
        values_[i]->setVisible(one);
    }
}

bool FolderPage::DetailsVisible() const {
    // isHidden() tells whether the label itself was hidden; isVisible() would also be false
    // whenever the page is not on screen.
    return !values_[0]->isHidden();
}

QString FolderPage::DetailsText(int line) const {
    return line >= 0 && line < 3 ? values_[line]->text() : QString();
}

void FolderPage::ResetColumns() {
    std::array<int, kFolderColumnCount> captions{};
    for (int column = 0; column < kFolderColumnCount; ++column)
        captions[static_cast<size_t>(column)] = list_->header()->sectionSizeHint(column);
    const auto widths =
        FitColumnsToCaptions(FolderColumnWidths(list_->viewport()->width()), captions);
    for (int column = 0; column < kFolderColumnCount; ++column) {
        list_->setColumnWidth(column, widths[static_cast<size_t>(column)]);
    }
    list_->header()->setSortIndicatorShown(false);
    // Comes last because it starts from the widths just set and shifts room between them.
    WidenFolderColumn();
}

void FolderPage::WidenFolderColumn() {
    // A fifth of the list rarely shows a folder's path: the "Folder name" column takes what its
    // paths need, up to 40% of the list, from the other columns' room beyond their captions
    // (the roomiest first), so the columns still fit the list.
    constexpr int kFolder = 0;
    // The cast is needed because QTreeView makes sizeHintForColumn protected; the call still
    // reaches the tree's version. In a list 1000 wide, paths needing 520 are held to 400.
    const int wanted = std::min(static_cast<QAbstractItemView*>(list_)->sizeHintForColumn(kFolder),
                                list_->viewport()->width() * 2 / 5);
    // Negative when the column is already wider than wanted. Nothing is then taken or given back:
    // unused becomes 0 and the loop below ends at once.
    int extra = wanted - list_->columnWidth(kFolder);
    // Width no column uses yet goes first.
    int used = 0;
    for (int column = 0; column < kFolderColumnCount; ++column)
        used += list_->columnWidth(column);
    // Going on with the 1000 wide list: a folder column of 200 lacks 200, and columns adding up to
    // 950 leave 50 free, so 150 remain to be found.
    const int unused = std::min(std::max(list_->viewport()->width() - used, 0), std::max(extra, 0));
    list_->setColumnWidth(kFolder, list_->columnWidth(kFolder) + unused);
    extra -= unused;
    std::vector<std::pair<int, int>> spare;  // room beyond the caption, column
    for (int column = kFolder + 1; column < kFolderColumnCount; ++column) {
        const int room = list_->columnWidth(column) - list_->header()->sectionSizeHint(column);
        // Columns at or below their caption's width are left out, so none is narrowed past its
        // caption here.
        if (room > 0) {
            spare.emplace_back(room, column);
        }
    }
    // Sorting through reverse iterators puts the largest room first; equal rooms go by the higher
    // column number.
    std::sort(spare.rbegin(), spare.rend());
    for (const auto& [room, column] : spare) {
        if (extra <= 0) {
            break;
        }
        // With rooms of 90, 70 and 40 and 150 to find, the first gives 90, the second 60 and the
        // third nothing. The folder column ends at 200 + 50 + 90 + 60 = 400.
        const int taken = std::min(room, extra);
        list_->setColumnWidth(column, list_->columnWidth(column) - taken);
        list_->setColumnWidth(kFolder, list_->columnWidth(kFolder) + taken);
        extra -= taken;
    }
}

void FolderPage::ShowSortIndicator(int column, bool ascending) {
    // Has to be switched on each time, since ResetColumns hides the indicator.
    list_->header()->setSortIndicatorShown(true);
    list_->header()->setSortIndicator(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

int FolderPage::ExplorerWidth() const {
    return splitter_->sizes().value(0);
}

void FolderPage::SetExplorerWidth(int width) {
    // As the explorer's own splitter: the panes share what the handle leaves.
    const QList<int> sizes = splitter_->sizes();
    const int panes = sizes.value(0) + sizes.value(1);
    // Without a layout yet, the explorer is taken as a quarter of the total: a width of 250 gives
    // 250 and 750.
    const int total = panes > 0 ? panes : width * 4;
    splitter_->setSizes({width, std::max(0, total - width)});
}

void FolderPage::RepositionPanes() {
    // The explorer's width is set before ResetColumns runs, because the column widths are
    // fractions of what is left for the list.
    SetExplorerWidth(width() / 4);
    explorer_->SetFileListHeight(height() / 4);
    explorer_->Refresh();
    ResetColumns();
}

}  // namespace tarvelo::gui
