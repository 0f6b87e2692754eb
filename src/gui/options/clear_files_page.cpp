// ClearFilesPage: the clear-files switch and rule list over the profile.
#include "gui/options/clear_files_page.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "gui/countdown_box.h"
#include "gui/mask_editor_dialog.h"
#include "profile/clear_files_list.h"

namespace tarvelo::gui {

namespace {

const QString kListFilter = QStringLiteral("File mask list (*.kvl)");
const QString kListSuffix = QStringLiteral(".kvl");

QAction* MakeAction(QWidget* owner, const char* name, const QString& text, const QString& tip) {
    auto* action = new QAction(text, owner);
    action->setObjectName(QString::fromLatin1(name));
    action->setStatusTip(tip);
    owner->addAction(action);
    return action;
}

}  // namespace

ClearFilesPage::ClearFilesPage(Profile& profile, WindowServices services, QWidget* parent)
    : QWidget(parent),
      profile_(profile),
      services_(std::move(services)),
      deleteFiles_(new QCheckBox(QStringLiteral("&Delete files before archiving"), this)),
      list_(new QTreeWidget(this)) {
    setObjectName(QStringLiteral("ClearFilesPage"));
    deleteFiles_->setObjectName(QStringLiteral("chkDeleteFiles"));
    list_->setObjectName(QStringLiteral("lvClearFiles"));
    list_->setHeaderLabels(
        {QStringLiteral("Folder and mask"), QStringLiteral("Older than (days)")});
    list_->setRootIsDecorated(false);
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    list_->header()->setStretchLastSection(false);
    list_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    list_->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);

    actClearFoldersAdd = MakeAction(this, "actClearFoldersAdd", QStringLiteral("&Add..."),
                                    QStringLiteral("Add a folder and mask to delete"));
    actClearFoldersDelete = MakeAction(this, "actClearFoldersDelete", QStringLiteral("&Delete"),
                                       QStringLiteral("Delete the selected rules"));
    actClearFoldersOpen = MakeAction(this, "actClearFoldersOpen", QStringLiteral("&Open list..."),
                                     QStringLiteral("Add the rules of a saved list"));
    actClearFoldersSave = MakeAction(this, "actClearFoldersSave", QStringLiteral("&Save list..."),
                                     QStringLiteral("Save the rules to a list file"));
    // While the page has the focus, Insert adds a rule and Delete deletes the selected ones.
    actClearFoldersAdd->setShortcut(QKeySequence(Qt::Key_Insert));
    actClearFoldersDelete->setShortcut(QKeySequence::Delete);
    for (QAction* action : actions()) {
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    }
    auto* popup = new QMenu(this);
    popup->setObjectName(QStringLiteral("pmClearFolders"));
    popup->addAction(actClearFoldersAdd);
    popup->addAction(actClearFoldersDelete);
    popup->addSeparator();
    popup->addAction(actClearFoldersOpen);
    popup->addAction(actClearFoldersSave);

    auto* buttons = new QVBoxLayout();
    for (QAction* action :
         {actClearFoldersAdd, actClearFoldersDelete, actClearFoldersOpen, actClearFoldersSave}) {
        auto* button = new QToolButton(this);
        button->setObjectName(QStringLiteral("btn") + action->objectName().mid(3));
        button->setDefaultAction(action);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    auto* row = new QHBoxLayout();
    row->addWidget(list_, 1);
    row->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(deleteFiles_);
    layout->addLayout(row, 1);

    connect(deleteFiles_, &QCheckBox::clicked, this, [this](bool on) {
        SetClearFiles(profile_, on);
        list_->setVisible(on);
    });
    connect(list_, &QTreeWidget::itemDoubleClicked, this, &ClearFilesPage::EditRule);
    connect(list_, &QTreeWidget::itemSelectionChanged, this, &ClearFilesPage::UpdateActions);
    connect(list_, &QWidget::customContextMenuRequested, this,
            [this, popup](const QPoint& at) { popup->popup(list_->viewport()->mapToGlobal(at)); });
    connect(actClearFoldersAdd, &QAction::triggered, this, &ClearFilesPage::AddRule);
    connect(actClearFoldersDelete, &QAction::triggered, this, &ClearFilesPage::DeleteRules);
    connect(actClearFoldersOpen, &QAction::triggered, this, &ClearFilesPage::OpenList);
    connect(actClearFoldersSave, &QAction::triggered, this, &ClearFilesPage::SaveList);
    ShowProfile();
}

void ClearFilesPage::ShowProfile() {
    deleteFiles_->setChecked(profile_.ClearFiles);
    list_->setVisible(profile_.ClearFiles);
    ShowRules();
}

void ClearFilesPage::ShowRules() {
    list_->clear();
    for (const ClearFilesRule& rule : profile_.ClearFileRules) {
        new QTreeWidgetItem(list_,
                            {QString::fromStdString(rule.Path), QString::fromStdString(rule.Days)});
    }
    UpdateActions();
}

void ClearFilesPage::UpdateActions() {
    actClearFoldersDelete->setEnabled(!list_->selectedItems().isEmpty());
}

std::vector<size_t> ClearFilesPage::SelectedRows() const {
    std::vector<size_t> rows;
    for (QTreeWidgetItem* item : list_->selectedItems()) {
        rows.push_back(static_cast<size_t>(list_->indexOfTopLevelItem(item)));
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

void ClearFilesPage::AddRule() {
    MaskEditorDialog editor(
        ClearFilesEditorValues{},
        [this](const QString& start) {
            return services_.chooseFolder(QApplication::activeModalWidget(),
                                          QStringLiteral("Folder to clear"), start);
        },
        this);
    if (editor.exec() != QDialog::Accepted) {
        return;
    }
    AddClearFilesRule(profile_, RuleFromEditorValues(editor.Values()));
    ShowRules();
    list_->setCurrentItem(list_->topLevelItem(list_->topLevelItemCount() - 1));
}

void ClearFilesPage::EditRule() {
    const std::vector<size_t> rows = SelectedRows();
    if (rows.size() != 1) {
        return;
    }
    const size_t row = rows.front();
    MaskEditorDialog editor(
        EditorValuesFromRule(profile_.ClearFileRules[row]),
        [this](const QString& start) {
            return services_.chooseFolder(QApplication::activeModalWidget(),
                                          QStringLiteral("Folder to clear"), start);
        },
        this);
    if (editor.exec() != QDialog::Accepted) {
        return;
    }
    ReplaceClearFilesRule(profile_, row, RuleFromEditorValues(editor.Values()));
    ShowRules();
    list_->setCurrentItem(list_->topLevelItem(static_cast<int>(row)));
}

void ClearFilesPage::DeleteRules() {
    if (DeleteClearFilesRules(profile_, SelectedRows()) > 0) {
        ShowRules();
    }
}

void ClearFilesPage::OpenList() {
    const QString chosen =
        services_.chooseOpenFile(this, QStringLiteral("Open file mask list"), kListFilter);
    if (chosen.isEmpty()) {
        return;
    }
    std::string error;
    if (!LoadClearFilesList(profile_, chosen.toStdString(), error)) {
        ShowError(this, QString::fromStdString(error));
    }
    ShowRules();
}

void ClearFilesPage::SaveList() {
    const std::string refusal = CheckClearFilesListToSave(profile_.ClearFileRules);
    if (!refusal.empty()) {
        ShowWarning(this, QString::fromStdString(refusal));
        return;
    }
    QString chosen =
        services_.chooseSaveFile(this, QStringLiteral("Save file mask list"), kListFilter);
    if (chosen.isEmpty()) {
        return;
    }
    if (!chosen.endsWith(kListSuffix, Qt::CaseInsensitive)) {
        chosen += kListSuffix;
    }
    std::string error;
    if (!SaveClearFilesList(profile_.ClearFileRules, chosen.toStdString(), error)) {
        ShowError(this, QString::fromStdString(error));
    }
}

}  // namespace tarvelo::gui
