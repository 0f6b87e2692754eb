// FtpSiteManagerDialog: the navigator, lookup and fields over the live FTP site table.
#include "gui/ftp_site_manager_dialog.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "gui/countdown_box.h"

namespace tarvelo::gui {

namespace {

// The margin around the group boxes and below the Close button.
constexpr int kMargin = 8;

// Edits a live table of FTP sites one record at a time, through a set of fields, a name lookup and
// a row of navigation buttons. The current site is held by id and not by position, since posting
// can reorder the table, so positions are worked out afresh when needed. Typing sets editing_;
// Post writes the fields to the table, and ShowCurrent then reloads the widgets from it. Steps
// that leave a site post first, while currentId_ still names it; a delete drops the edits instead.
// showing_ marks changes the code makes itself, so that they do not count as typing.
QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// The object name is the widget's identity for findChild lookups; it is not shown to the user.
QLineEdit* Field(QWidget* parent, const char* name) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
}

}  // namespace

FtpSiteManagerDialog::FtpSiteManagerDialog(FtpSiteTable& table, QWidget* parent)
    : QDialog(parent),
      table_(table),
      lookup_(new QComboBox(this)),
      name_(Field(this, "edConnectionName")),
      server_(Field(this, "edFTPServer")),
      port_(new QSpinBox(this)),
      user_(Field(this, "edUserName")),
      password_(Field(this, "edPassword")),
      remoteDir_(Field(this, "edRemoteDir")),
      navigator_(new QWidget(this)),
      anonymous_(new QPushButton(QStringLiteral("&Anonymous"), this)),
      close_(new QPushButton(QStringLiteral("Close"), this)) {
    setObjectName(QStringLiteral("frmFTPSiteManager"));
    setWindowTitle(QStringLiteral("FTP sites"));
    lookup_->setObjectName(QStringLiteral("DBLookup"));
    port_->setObjectName(QStringLiteral("edPort"));
    // Zero has to be in the range because ShowCurrent shows port 0 when there is no current site.
    port_->setRange(0, 65535);
    password_->setEchoMode(QLineEdit::Password);
    anonymous_->setObjectName(QStringLiteral("btnAnonymous"));
    anonymous_->setToolTip(QStringLiteral("Log in as \"anonymous\""));
    close_->setObjectName(QStringLiteral("btnClose"));
    // Enter in a line edit therefore presses Close, which keeps the edits by way of done.
    close_->setDefault(true);

    navigator_->setObjectName(QStringLiteral("DBNavigator"));
    auto* bar = new QHBoxLayout(navigator_);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setSpacing(2);
    const struct {
        const char* text;
        const char* tip;
    } steps[] = {{"First", "First site"},      {"Prior", "Previous site"},
                 {"Next", "Next site"},        {"Last", "Last site"},
                 {"Add", "Add a site"},        {"Delete", "Delete this site"},
                 {"Post", "Keep the changes"}, {"Cancel", "Undo the changes"}};
    for (const auto& step : steps) {
        auto* button = new QToolButton(navigator_);
        // NavigatorButton finds the buttons by this name, so a step's text is also its key:
        // renaming "Prior" here means renaming it in the connects below and in UpdateControls.
        button->setObjectName(QStringLiteral("btn") + QString::fromLatin1(step.text));
        button->setText(QString::fromLatin1(step.text));
        button->setToolTip(QString::fromLatin1(step.tip));
        bar->addWidget(button);
    }
    bar->addStretch(1);
    connect(NavigatorButton(QStringLiteral("First")), &QToolButton::clicked, this,
            [this] { MoveTo(0); });
    // Posting first: a renamed site may have moved in the name order.
    connect(NavigatorButton(QStringLiteral("Prior")), &QToolButton::clicked, this, [this] {
        Post();
        MoveTo(CurrentIndex() - 1);
    });
    connect(NavigatorButton(QStringLiteral("Next")), &QToolButton::clicked, this, [this] {
        Post();
        MoveTo(CurrentIndex() + 1);
    });
    // The count is turned into an int before 1 is taken off, so an empty table gives -1 and not a
    // huge unsigned value; MoveTo ignores the index when there are no sites.
    connect(NavigatorButton(QStringLiteral("Last")), &QToolButton::clicked, this,
            [this] { MoveTo(static_cast<int>(table_.Sites().size()) - 1); });
    connect(NavigatorButton(QStringLiteral("Add")), &QToolButton::clicked, this,
            &FtpSiteManagerDialog::AddSite);
    connect(NavigatorButton(QStringLiteral("Delete")), &QToolButton::clicked, this,
            &FtpSiteManagerDialog::DeleteSite);
    connect(NavigatorButton(QStringLiteral("Post")), &QToolButton::clicked, this,
            &FtpSiteManagerDialog::Post);
    connect(NavigatorButton(QStringLiteral("Cancel")), &QToolButton::clicked, this,
            &FtpSiteManagerDialog::CancelEdits);
    // activated comes from the user's choice alone, so refilling the box in ShowCurrent does not
    // run this.
    connect(lookup_, &QComboBox::activated, this, [this](int item) {
        // The id must be read before posting: Post refills the lookup, after which the item number
        // may stand for another site.
        const int id = lookup_->itemData(item).toInt();
        Post();
        currentId_ = id;
        ShowCurrent();
    });
    connect(anonymous_, &QPushButton::clicked, this, &FtpSiteManagerDialog::Anonymous);
    connect(close_, &QPushButton::clicked, this, &QDialog::accept);
    for (QLineEdit* edit : {name_, server_, user_, password_, remoteDir_}) {
        // textChanged also fires for setText, which is why FieldEdited has to test showing_.
        connect(edit, &QLineEdit::textChanged, this, &FtpSiteManagerDialog::FieldEdited);
    }
    connect(port_, &QSpinBox::valueChanged, this, &FtpSiteManagerDialog::FieldEdited);

    auto* lookupBox = new QGroupBox(QStringLiteral("Site"), this);
    lookupBox->setObjectName(QStringLiteral("gbLookup"));
    auto* lookupLayout = new QVBoxLayout(lookupBox);
    lookupLayout->addWidget(lookup_);
    lookupLayout->addWidget(navigator_);

    auto* siteBox = new QGroupBox(QStringLiteral("Connection"), this);
    siteBox->setObjectName(QStringLiteral("gbFTPSite"));
    auto* form = new QFormLayout(siteBox);
    const struct {
        const char* name;
        const char* caption;
        QWidget* field;
    } rows[] = {{"lblConnectionName", "&Name:", name_},
                {"llFTPServer", "&Server:", server_},
                {"lblPort", "P&ort:", port_},
                {"lblUserName", "&User name:", user_},
                {"lblPassword", "Pass&word:", password_},
                {"lblRemoteDir", "&Remote folder:", remoteDir_}};
    for (const auto& row : rows) {
        auto* label = new QLabel(QString::fromLatin1(row.caption), siteBox);
        label->setObjectName(QString::fromLatin1(row.name));
        // The buddy makes the caption's Alt letter focus the field; the letters N, S, O, U, W and
        // R differ from each other and from the A of Anonymous.
        label->setBuddy(row.field);
        form->addRow(label, row.field);
    }
    form->addRow(QString(), anonymous_);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    buttons->addWidget(close_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    layout->setSpacing(kMargin);
    layout->addWidget(lookupBox);
    layout->addWidget(siteBox);
    layout->addLayout(buttons);
    setMinimumWidth(420);
    // Sized to its content, which ends 8 pixels right of the site box and below Close.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // This comes last because it ends in UpdateControls, which uses the navigator's buttons and
    // the fields.
    MoveTo(0);
}

// The result is null for a name that is not in the navigator, and UpdateControls uses it without a
// test.
QToolButton* FtpSiteManagerDialog::NavigatorButton(const QString& which) const {
    return navigator_->findChild<QToolButton*>(QStringLiteral("btn") + which);
}

// Gives -1 when the id is not in the table, as with id 0 for an empty list. QComboBox takes -1 as
// no selection, so ShowCurrent can pass the result on.
int FtpSiteManagerDialog::CurrentIndex() const {
    const auto& sites = table_.Sites();
    for (size_t i = 0; i < sites.size(); ++i) {
        if (sites[i].id == currentId_) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Reads the widgets without changing the table. The id comes from currentId_, so currentId_ must
// still name the site whose data the fields hold.
FtpSite FtpSiteManagerDialog::Edited() const {
    FtpSite site;
    site.id = currentId_;
    site.name = name_->text().toStdString();
    site.host = server_->text().toStdString();
    site.port = port_->value();
    site.username = user_->text().toStdString();
    site.password = password_->text().toStdString();
    site.remotedir = remoteDir_->text().toStdString();
    return site;
}

// Takes positions outside the list, so callers need not check the ends: with three sites, -1 goes
// to 0 and 3 goes to 2. The index counts in the order after posting, hence the Prior and Next
// buttons post before they work theirs out.
void FtpSiteManagerDialog::MoveTo(int index) {
    Post();
    const auto& sites = table_.Sites();
    if (sites.empty()) {
        currentId_ = 0;
    } else {
        // clamp needs a lower bound no greater than the upper one, which holds because the empty
        // table was dealt with above.
        index = std::clamp(index, 0, static_cast<int>(sites.size()) - 1);
        currentId_ = sites[static_cast<size_t>(index)].id;
    }
    ShowCurrent();
}

void FtpSiteManagerDialog::AddSite() {
    Post();
    // The new site exists at once, with its defaults, and is open for editing.
    currentId_ = table_.NewRecord();
    ShowCurrent();
    // Post has just cleared the flag and ShowCurrent updated the buttons with it cleared, so it is
    // set here and UpdateControls runs again to enable Post and Cancel. Cancel then brings back
    // the new record's defaults; it does not remove the record.
    editing_ = true;
    UpdateControls();
    name_->setFocus();
    name_->selectAll();
}

void FtpSiteManagerDialog::DeleteSite() {
    // The question quotes the name in the table, not one typed but not yet posted. The pointer is
    // not used after Remove.
    const FtpSite* site = table_.Find(currentId_);
    if (site == nullptr ||
        !AskYesNo(this, QStringLiteral("Delete the site \"%1\"?").arg(Q(site->name)), false)) {
        return;
    }
    // Taken before the removal, because the id cannot be found afterwards. The site that followed
    // moves into this position: deleting 1 of 0 to 3 shows the old 2, while deleting 3 is clamped
    // to the new last one, 2.
    const int index = CurrentIndex();
    // Cleared first so that the Post inside MoveTo has no edits to write for the removed site.
    editing_ = false;
    table_.Remove(currentId_);
    MoveTo(index);
}

// Harmless to call twice, as the second call finds editing_ false. The redisplay happens even
// without edits, so the lookup shows a changed name and its new place.
void FtpSiteManagerDialog::Post() {
    if (editing_ && table_.Find(currentId_) != nullptr) {
        table_.Update(Edited());
    }
    editing_ = false;
    ShowCurrent();
}

void FtpSiteManagerDialog::CancelEdits() {
    editing_ = false;
    ShowCurrent();
}

// Starts from the fields as they stand, including edits not yet posted, and changes two of them.
// Nothing reaches the table until Post, and Cancel drops these values together with the earlier
// edits.
void FtpSiteManagerDialog::Anonymous() {
    if (table_.Find(currentId_) == nullptr) {
        return;
    }
    FtpSite site = Edited();
    MakeAnonymous(site);
    showing_ = true;
    user_->setText(Q(site.username));
    password_->setText(Q(site.password));
    showing_ = false;
    // Set by hand because showing_ kept FieldEdited from noticing the two setText calls.
    editing_ = true;
    UpdateControls();
}

void FtpSiteManagerDialog::FieldEdited() {
    if (!showing_ && currentId_ != 0) {
        editing_ = true;
        UpdateControls();
    }
}

// Leaves editing_ alone, so callers that drop or finish an edit clear it first.
void FtpSiteManagerDialog::ShowCurrent() {
    showing_ = true;
    lookup_->clear();
    for (const FtpSite& site : table_.Sites()) {
        // The id travels as item data, so two sites with the same name remain distinct choices.
        lookup_->addItem(Q(site.name), site.id);
    }
    lookup_->setCurrentIndex(CurrentIndex());
    const FtpSite* site = table_.Find(currentId_);
    const FtpSite shown = site != nullptr ? *site : FtpSite{};
    name_->setText(Q(shown.name));
    server_->setText(Q(shown.host));
    // With no site the port reads 0 instead of whatever a default record holds.
    port_->setValue(site != nullptr ? shown.port : 0);
    user_->setText(Q(shown.username));
    password_->setText(Q(shown.password));
    remoteDir_->setText(Q(shown.remotedir));
    showing_ = false;
    UpdateControls();
}

// With three sites and index 2, last is 2, so Next and Last go grey; a single site greys all four
// moves. Add is left out on purpose of the empty case: it stays enabled when the fields do not.
void FtpSiteManagerDialog::UpdateControls() {
    const int index = CurrentIndex();
    const int last = static_cast<int>(table_.Sites().size()) - 1;
    const bool any = index >= 0;
    NavigatorButton(QStringLiteral("First"))->setEnabled(any && index > 0);
    NavigatorButton(QStringLiteral("Prior"))->setEnabled(any && index > 0);
    NavigatorButton(QStringLiteral("Next"))->setEnabled(any && index < last);
    NavigatorButton(QStringLiteral("Last"))->setEnabled(any && index < last);
    NavigatorButton(QStringLiteral("Delete"))->setEnabled(any);
    NavigatorButton(QStringLiteral("Post"))->setEnabled(editing_);
    NavigatorButton(QStringLiteral("Cancel"))->setEnabled(editing_);
    for (QWidget* field : std::initializer_list<QWidget*>{name_, server_, port_, user_, password_,
                                                          remoteDir_, anonymous_, lookup_}) {
        field->setEnabled(any);
    }
}

// QDialog's accept and reject both end here, so leaving with Escape keeps the edits just as Close
// does.
void FtpSiteManagerDialog::done(int result) {
    // The table is live: what the fields hold when the dialog closes is kept.
    Post();
    QDialog::done(result);
}

}  // namespace tarvelo::gui
