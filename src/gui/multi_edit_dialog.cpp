// MultiEditDialog: the boxes over the core's preview, the preview list and the write-back.
#include "gui/multi_edit_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <array>

#include "folderlist/folder_adding.h"
#include "profile/settings.h"

namespace tarvelo::gui {

namespace {

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

QComboBox* MakeBox(const char* name, const std::vector<std::string>& items, QWidget* parent) {
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    for (const std::string& item : items) {
        box->addItem(Q(item));
    }
    box->setCurrentIndex(items.empty() ? -1 : 0);
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    box->setMinimumContentsLength(24);
    return box;
}

QComboBox* MakeChoiceBox(const char* name, const QStringList& items, QWidget* parent) {
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->addItems(items);
    box->setCurrentIndex(0);
    return box;
}

}  // namespace

MultiEditDialog::MultiEditDialog(Profile& profile, const std::vector<size_t>& selected,
                                 Settings& settings, DestinationChooser chooseDestination,
                                 QWidget* parent)
    : QDialog(parent),
      profile_(profile),
      settings_(settings),
      chooseDestination_(std::move(chooseDestination)),
      preview_(profile, selected, settings.FolderMRU, FileNameRules::FromSettings(settings)),
      cbArchiveName_(MakeChoiceBox(
          "cbArchiveName",
          {QStringLiteral("Keep each entry's archive name"), QStringLiteral("Last folder name"),
           QStringLiteral("Complete folder path"), QStringLiteral("One name for all:")},
          this)),
      cbArchiveNameList_(MakeBox("cbArchiveNameList", preview_.ArchiveNameList(), this)),
      cbDestinationFolder_(MakeChoiceBox(
          "cbDestinationFolder",
          {QStringLiteral("Keep each entry's destination"),
           QStringLiteral("The source folder itself"), QStringLiteral("The source's parent folder"),
           QStringLiteral("One folder for all:")},
          this)),
      cbDestinationFolderList_(
          MakeBox("cbDestinationFolderList", preview_.DestinationList(), this)),
      chkIncludeMasks_(new QCheckBox(QStringLiteral("Same &include masks for all:"), this)),
      cbIncludeMasksList_(MakeBox("cbIncludeMasksList", preview_.IncludeMaskList(), this)),
      chkExcludeMasks_(new QCheckBox(QStringLiteral("Same e&xclude masks for all:"), this)),
      cbExcludeMasksList_(MakeBox("cbExcludeMasksList", preview_.ExcludeMaskList(), this)),
      lvPreview_(new QTreeWidget(this)) {
    setObjectName(QStringLiteral("frmMultiEdit"));
    setWindowTitle(QStringLiteral("Edit folder options of several entries"));
    chkIncludeMasks_->setObjectName(QStringLiteral("chkIncludeMasks"));
    chkExcludeMasks_->setObjectName(QStringLiteral("chkExcludeMasks"));
    lvPreview_->setObjectName(QStringLiteral("lvPreview"));

    auto* grid = new QGridLayout();
    auto* archiveLabel = new QLabel(QStringLiteral("&Archive name:"), this);
    archiveLabel->setBuddy(cbArchiveName_);
    grid->addWidget(archiveLabel, 0, 0);
    grid->addWidget(
        MakeStepButton("btnPreviousArchive", QStringLiteral("Previous archive-name choice"), false,
                       &MultiEditPreview::PreviousArchiveChoice),
        0, 1);
    grid->addWidget(cbArchiveName_, 0, 2);
    grid->addWidget(MakeStepButton("btnNextArchive", QStringLiteral("Next archive-name choice"),
                                   true, &MultiEditPreview::NextArchiveChoice),
                    0, 3);
    grid->addWidget(cbArchiveNameList_, 0, 4);

    auto* destinationLabel = new QLabel(QStringLiteral("&Destination folder:"), this);
    destinationLabel->setBuddy(cbDestinationFolder_);
    grid->addWidget(destinationLabel, 1, 0);
    grid->addWidget(
        MakeStepButton("btnPreviousDestination", QStringLiteral("Previous destination choice"),
                       false, &MultiEditPreview::PreviousDestinationChoice),
        1, 1);
    grid->addWidget(cbDestinationFolder_, 1, 2);
    grid->addWidget(MakeStepButton("btnNextDestination", QStringLiteral("Next destination choice"),
                                   true, &MultiEditPreview::NextDestinationChoice),
                    1, 3);
    auto* destinationRow = new QHBoxLayout();
    destinationRow->addWidget(cbDestinationFolderList_, 1);
    btnDestinationFolder_ = new QToolButton(this);
    btnDestinationFolder_->setObjectName(QStringLiteral("btnDestinationFolder"));
    btnDestinationFolder_->setText(QStringLiteral("..."));
    btnDestinationFolder_->setToolTip(QStringLiteral("Browse for the destination folder"));
    connect(btnDestinationFolder_, &QToolButton::clicked, this, &MultiEditDialog::Browse);
    destinationRow->addWidget(btnDestinationFolder_);
    btnAddDate_ = new QToolButton(this);
    btnAddDate_->setObjectName(QStringLiteral("btnAddDate"));
    btnAddDate_->setText(QStringLiteral("%date%"));
    btnAddDate_->setPopupMode(QToolButton::InstantPopup);
    auto* variables = new QMenu(btnAddDate_);
    QAction* actAddDate = variables->addAction(QStringLiteral("Append %date%"));
    actAddDate->setObjectName(QStringLiteral("actAddDate"));
    QAction* actAddBSDate = variables->addAction(QStringLiteral("Append /%date%"));
    actAddBSDate->setObjectName(QStringLiteral("actAddBSDate"));
    connect(actAddDate, &QAction::triggered, this, [this] {
        preview_.AddDateToDestination();
        ShowDestinationText();
    });
    connect(actAddBSDate, &QAction::triggered, this, [this] {
        preview_.AddDelimiterDateToDestination();
        ShowDestinationText();
    });
    btnAddDate_->setMenu(variables);
    destinationRow->addWidget(btnAddDate_);
    grid->addLayout(destinationRow, 1, 4);

    grid->addWidget(chkIncludeMasks_, 2, 0, 1, 4);
    grid->addWidget(cbIncludeMasksList_, 2, 4);
    grid->addWidget(chkExcludeMasks_, 3, 0, 1, 4);
    grid->addWidget(cbExcludeMasksList_, 3, 4);
    // The one-for-all boxes come and go with their choices: their column keeps its room so the
    // choices stay where they are.
    grid->setColumnStretch(4, 1);
    grid->setColumnMinimumWidth(4, 420);

    lvPreview_->setRootIsDecorated(false);
    lvPreview_->setUniformRowHeights(true);
    lvPreview_->setSelectionMode(QAbstractItemView::NoSelection);
    lvPreview_->setHeaderLabels({QStringLiteral("Folder"), QStringLiteral("Archive name"),
                                 QStringLiteral("Destination folder"),
                                 QStringLiteral("Include masks"), QStringLiteral("Exclude masks")});
    lvPreview_->header()->setSectionsClickable(true);
    lvPreview_->header()->setStretchLastSection(false);
    connect(lvPreview_->header(), &QHeaderView::sectionClicked, this,
            &MultiEditDialog::SortPreview);
    lvPreview_->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* actResetColumns = new QAction(QStringLiteral("Reset &columns"), lvPreview_);
    actResetColumns->setObjectName(QStringLiteral("actResetColumns"));
    connect(actResetColumns, &QAction::triggered, this, &MultiEditDialog::ResetColumns);
    lvPreview_->addAction(actResetColumns);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(lvPreview_, 1);
    layout->addWidget(buttons);

    connect(cbArchiveName_, &QComboBox::currentIndexChanged, this,
            &MultiEditDialog::ArchiveChoiceChanged);
    connect(cbArchiveNameList_, &QComboBox::currentTextChanged, this,
            &MultiEditDialog::ArchiveChoiceChanged);
    connect(cbDestinationFolder_, &QComboBox::currentIndexChanged, this,
            &MultiEditDialog::DestinationChoiceChanged);
    connect(cbDestinationFolderList_, &QComboBox::currentTextChanged, this,
            &MultiEditDialog::DestinationChoiceChanged);
    for (QCheckBox* check : {chkIncludeMasks_, chkExcludeMasks_}) {
        connect(check, &QCheckBox::toggled, this, &MultiEditDialog::MasksChanged);
    }
    for (QComboBox* box : {cbIncludeMasksList_, cbExcludeMasksList_}) {
        connect(box, &QComboBox::currentTextChanged, this, &MultiEditDialog::MasksChanged);
    }

    ArchiveChoiceChanged();
    DestinationChoiceChanged();
    MasksChanged();
    resize(900, 520);
}

QToolButton* MultiEditDialog::MakeStepButton(const char* name, const QString& hint, bool next,
                                             void (MultiEditPreview::*step)()) {
    auto* button = new QToolButton(this);
    button->setObjectName(QString::fromLatin1(name));
    button->setToolTip(hint);
    button->setIcon(style()->standardIcon(next ? QStyle::SP_ArrowRight : QStyle::SP_ArrowLeft));
    connect(button, &QToolButton::clicked, this, [this, step] {
        (preview_.*step)();
        // The boxes follow the core's choice; their change handlers apply it again.
        cbArchiveName_->setCurrentIndex(preview_.ArchiveChoice());
        cbDestinationFolder_->setCurrentIndex(preview_.DestinationChoice());
        ShowRows();
    });
    return button;
}

void MultiEditDialog::ArchiveChoiceChanged() {
    const int choice = cbArchiveName_->currentIndex();
    cbArchiveNameList_->setVisible(choice == kOneArchiveName);
    preview_.SetArchiveNameText(cbArchiveNameList_->currentText().toStdString());
    preview_.SetArchiveChoice(choice);
    ShowRows();
}

void MultiEditDialog::DestinationChoiceChanged() {
    const int choice = cbDestinationFolder_->currentIndex();
    const bool one = choice == kOneDestination;
    cbDestinationFolderList_->setVisible(one);
    btnDestinationFolder_->setVisible(one);
    btnAddDate_->setVisible(one);
    preview_.SetDestinationText(cbDestinationFolderList_->currentText().toStdString());
    preview_.SetDestinationChoice(choice);
    ShowRows();
}

void MultiEditDialog::MasksChanged() {
    cbIncludeMasksList_->setVisible(chkIncludeMasks_->isChecked());
    cbExcludeMasksList_->setVisible(chkExcludeMasks_->isChecked());
    preview_.SetIncludeMasks(chkIncludeMasks_->isChecked(),
                             cbIncludeMasksList_->currentText().toStdString());
    preview_.SetExcludeMasks(chkExcludeMasks_->isChecked(),
                             cbExcludeMasksList_->currentText().toStdString());
    ShowRows();
}

void MultiEditDialog::Browse() {
    const std::string folder =
        BrowseForFolder(settings_, [this](const std::vector<std::string>& recent) {
            QStringList list;
            for (const std::string& item : recent) {
                list << Q(item);
            }
            return chooseDestination_ ? chooseDestination_(list).toStdString() : std::string();
        });
    if (!folder.empty()) {
        cbDestinationFolderList_->setEditText(Q(folder));
    }
}

void MultiEditDialog::ShowDestinationText() {
    {
        const QSignalBlocker blocker(cbDestinationFolderList_);
        cbDestinationFolderList_->setEditText(Q(preview_.DestinationText()));
    }
    ShowRows();
}

void MultiEditDialog::ShowRows() {
    const std::vector<PreviewRow>& rows = preview_.Rows();
    while (lvPreview_->topLevelItemCount() > static_cast<int>(rows.size())) {
        delete lvPreview_->takeTopLevelItem(lvPreview_->topLevelItemCount() - 1);
    }
    while (lvPreview_->topLevelItemCount() < static_cast<int>(rows.size())) {
        lvPreview_->addTopLevelItem(new QTreeWidgetItem());
    }
    for (size_t i = 0; i < rows.size(); ++i) {
        QTreeWidgetItem* item = lvPreview_->topLevelItem(static_cast<int>(i));
        const PreviewRow& row = rows[i];
        const std::string* texts[5] = {&row.Folder, &row.ArchiveName, &row.DestinationFolder,
                                       &row.FileMask, &row.ExcludeMask};
        for (int column = 0; column < 5; ++column) {
            item->setText(column, Q(*texts[column]));
        }
    }
}

void MultiEditDialog::SortPreview(int column) {
    if (column < 0 || column >= 5) {
        return;
    }
    const bool ascending = sorter_.Click(column);
    preview_.SortRows(column, ascending);
    ShowRows();
    lvPreview_->header()->setSortIndicatorShown(true);
    lvPreview_->header()->setSortIndicator(column,
                                           ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void MultiEditDialog::ResetColumns() {
    std::array<int, 5> captions{};
    for (int column = 0; column < 5; ++column) {
        captions[static_cast<size_t>(column)] = lvPreview_->header()->sectionSizeHint(column);
    }
    const auto widths =
        FitColumnsToCaptions(PreviewColumnWidths(lvPreview_->viewport()->width()), captions);
    for (int column = 0; column < 5; ++column) {
        lvPreview_->setColumnWidth(column, widths[static_cast<size_t>(column)]);
    }
}

void MultiEditDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!shown_) {
        shown_ = true;
        ResetColumns();
    }
}

void MultiEditDialog::accept() {
    preview_.Apply(profile_);
    QDialog::accept();
}

}  // namespace tarvelo::gui
