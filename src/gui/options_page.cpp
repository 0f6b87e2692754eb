// OptionsPage: category tree, information panel and the option pages.
#include "gui/options_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tarvelo::gui {

namespace {

// Builds the options page from one table that ties a tree text to a page's object name and an
// information text. The constructor creates a stacked page per row and, with one exception, a tree
// item. Selecting an item leads through the tree's signal to ApplyNode, which shows the matching
// page and text. The tree text is the key throughout, so it must be the same in the tree and in
// the table.
struct Category {
    const char* node;
    const char* page;
    const char* info;
};

// Rows appear in the tree in this order, and the first one is selected at the start. Node texts
// must be unique because lookups stop at the first match, and plain Latin-1 because they are read
// with fromLatin1.
constexpr Category kCategories[] = {
    {"Archiving", "pgArchiving",
     "Select archive format, compression, CPU priority and verification options"},
    {"Clear files", "pgClearFiles", "Define folders and masks to delete before starting task"},
    {"Services", "pgServices",
     "Select services to be stopped and started before and after archiving"},
    {"E-mail", "pgEMail", "Select e-mail options (SMTP must be defined in preferences)"},
    {"Execute application", "pgCommands", "Define application to execute when task has completed"},
    {"FTP", "pgFTP", "Select FTP upload options"},
};

}  // namespace

OptionsPage::OptionsPage(bool servicesAvailable, QWidget* parent)
    : QWidget(parent),
      tree_(new QTreeWidget(this)),
      info_(new QLabel(this)),
      pages_(new QStackedWidget(this)) {
    setObjectName(QStringLiteral("pnlOptions"));
    tree_->setObjectName(QStringLiteral("tvOptions"));
    tree_->setHeaderHidden(true);
    tree_->setRootIsDecorated(false);
    tree_->setMaximumWidth(200);
    info_->setObjectName(QStringLiteral("pnlInfoOptions"));
    info_->setFrameShape(QFrame::StyledPanel);
    info_->setMargin(6);
    pages_->setObjectName(QStringLiteral("PageList"));

    for (const Category& c : kCategories) {
        const QString node = QString::fromLatin1(c.node);
        auto* page = new QWidget(pages_);
        page->setObjectName(QString::fromLatin1(c.page));
        pages_->addWidget(page);
        if (node == QStringLiteral("Services") && !servicesAvailable) {
            continue;
        }
        new QTreeWidgetItem(tree_, QStringList{node});
    }

    auto* right = new QVBoxLayout();
    right->addWidget(info_);
    // Scrolled when the window is smaller than the pages (the 640 x 480 preset), so no page
    // holds the window bigger than the size the user asked for.
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setFocusPolicy(Qt::NoFocus);  // Tab goes from the tree straight to the page
    scroll->setWidget(pages_);
    right->addWidget(scroll, 1);
    // The stack is as tall as the page shown, not as its tallest page: a short page never
    // scrolls because a long one would.
    connect(pages_, &QStackedWidget::currentChanged, this, [this] { FitStackToCurrentPage(); });
    FitStackToCurrentPage();
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tree_);
    layout->addLayout(right, 1);

    connect(tree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current) {
        if (current != nullptr) {
            ApplyNode(current->text(0));
        }
    });
    tree_->setCurrentItem(tree_->topLevelItem(0));
}

// A text that is not in the table leaves both the page and the information text unchanged.
void OptionsPage::ApplyNode(const QString& text) {
    for (const Category& c : kCategories) {
        if (text == QString::fromLatin1(c.node)) {
            pages_->setCurrentWidget(Page(text));
            info_->setText(QString::fromLatin1(c.info));
            return;
        }
    }
}

// The search covers the tree, not the table, so a category left out of the tree gives false. The
// match is exact: "ftp" does not find "FTP".
bool OptionsPage::SelectCategory(const QString& nodeText) {
    const QList<QTreeWidgetItem*> found = tree_->findItems(nodeText, Qt::MatchExactly);
    if (found.isEmpty()) {
        return false;
    }
    tree_->setCurrentItem(found.front());
    // The tree sends no signal if the item was already current, so the page is applied directly as
    // well. After a real change this merely sets the same values again.
    ApplyNode(nodeText);
    return true;
}

QString OptionsPage::CurrentCategory() const {
    return tree_->currentItem() != nullptr ? tree_->currentItem()->text(0) : QString();
}

QString OptionsPage::InfoText() const {
    return info_->text();
}

// Goes from the node text to the object name and then to the widget: "FTP" leads to "pgFTP". The
// search also descends into the pages, so a control on them must not reuse a page's name. An
// unknown text gives null.
QWidget* OptionsPage::Page(const QString& nodeText) const {
    for (const Category& c : kCategories) {
        if (nodeText == QString::fromLatin1(c.node)) {
            return pages_->findChild<QWidget*>(QString::fromLatin1(c.page));
        }
    }
    return nullptr;
}

void OptionsPage::InstallPage(const QString& nodeText, QWidget* page) {
    for (const Category& c : kCategories) {
        if (nodeText != QString::fromLatin1(c.node)) {
            continue;
        }
        QWidget* placeholder = Page(nodeText);
        const int index = pages_->indexOf(placeholder);
        const bool current = pages_->currentWidget() == placeholder;
        page->setObjectName(QString::fromLatin1(c.page));
        pages_->insertWidget(index, page);
        pages_->removeWidget(placeholder);
        delete placeholder;
        if (current) {
            pages_->setCurrentWidget(page);
        }
        FitStackToCurrentPage();
        return;
    }
}

void OptionsPage::FitStackToCurrentPage() {
    for (int i = 0; i < pages_->count(); ++i) {
        QWidget* page = pages_->widget(i);
        const QSizePolicy::Policy policy =
            page == pages_->currentWidget() ? QSizePolicy::Preferred : QSizePolicy::Ignored;
        page->setSizePolicy(policy, policy);
    }
    pages_->updateGeometry();
}

void OptionsPage::Place(const QString& nodeText, QWidget* content) {
    QWidget* page = Page(nodeText);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
}

void OptionsPage::FocusTree() {
    tree_->setFocus();
}

}  // namespace tarvelo::gui
