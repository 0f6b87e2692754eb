// PreferencesDialog: the pages, OK's checks with their balloons, and writing the edits back.
#include "gui/preferences/preferences_dialog.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "gui/balloon_hint.h"
#include "gui/preferences/archiver_page.h"
#include "gui/preferences/email_page.h"
#include "gui/preferences/general_page.h"
#include "gui/preferences/logs_page.h"
#include "gui/preferences/names_page.h"
#include "gui/preferences/sound_page.h"
#include "platform/platform.h"
#include "profile/preferences_check.h"

namespace tarvelo::gui {

namespace {

// The margin around the pages and between them and the buttons.
constexpr int kMargin = 8;

}  // namespace

// Gathers the preference pages in tabs, fills them from the stored settings and collects their
// edits when OK is pressed. AcceptEdits works on a copy: it collects, checks, and only then
// applies the edits and closes; Cancel leaves the settings untouched. Failed checks and the pages'
// own warnings both end in Warn, which brings the field into view before placing the balloon. The
// settings object is held by reference and must outlive the dialog.
PreferencesDialog::PreferencesDialog(SettingsFile& settings, PreferencesServices services,
                                     QWidget* parent)
    : QDialog(parent),
      settings_(settings),
      pages_(new QTabWidget(this)),
      names_(new NamesPage(pages_)),
      ok_(new QPushButton(QStringLiteral("OK"), this)) {
    setObjectName(QStringLiteral("frmPreferences"));
    setWindowTitle(QStringLiteral("Preferences"));
    pages_->setObjectName(QStringLiteral("pcPreferences"));
    // Pages must be added through this helper: the tab makes a page visible, pageList_ gets it
    // filled and collected, and the connection lets its warnings reach the balloon. A page missing
    // from pageList_ would show no settings and lose its edits.
    auto add = [this](PreferencesPage* page, const QString& caption) {
        pages_->addTab(page, caption);
        pageList_.push_back(page);
        connect(page, &PreferencesPage::warningAt, this, &PreferencesDialog::Warn);
    };
    for (ExternalArchiver archiver :
         {ExternalArchiver::WinRAR, ExternalArchiver::SevenZip, ExternalArchiver::WinZip}) {
        auto* page = new ArchiverPage(archiver, services, pages_);
        add(page, page->Caption());
    }
    add(new EMailPage(pages_), QStringLiteral("E-mail"));
    add(new SoundPage(services, pages_), QStringLiteral("Sounds"));
    add(new LogsPage(services, pages_), QStringLiteral("Logs"));
    add(names_, QStringLiteral("Names"));
    add(new GeneralPage(services, pages_), QStringLiteral("General"));
    for (PreferencesPage* page : pageList_) {
        page->ShowSettings(settings_.Values);
    }

    ok_->setObjectName(QStringLiteral("btnOK"));
    // Enter in a line edit then presses OK and so runs AcceptEdits.
    ok_->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    connect(ok_, &QPushButton::clicked, this, &PreferencesDialog::AcceptEdits);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(kMargin);
    buttons->addStretch(1);
    buttons->addWidget(ok_);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    layout->setSpacing(kMargin);
    layout->addWidget(pages_, 1);
    layout->addLayout(buttons);

    // Last, so that it lies above every page.
    balloon_ = new BalloonHint(this);
    pages_->setCurrentIndex(0);
    // The field is looked up by object name because it belongs to a page's inside; if no widget
    // has that name, the focus is left alone.
    if (QWidget* path = findChild<QWidget*>(QStringLiteral("edWinRARPath"))) {
        path->setFocus();
    }
    resize(560, 400);
}

// Starts from the stored values, so settings that no page edits pass through unchanged, and lets
// each page overwrite its own.
Settings PreferencesDialog::Edited() const {
    Settings edited = settings_.Values;
    for (const PreferencesPage* page : pageList_) {
        page->CollectSettings(edited);
    }
    return edited;
}

void PreferencesDialog::AcceptEdits() {
    Settings edited = Edited();
    const PreferencesProblem problem = CheckPreferences(
        edited, [](const std::string& path) { return platform::FileExists(path); });
    // The checks may have reset the replacement text; the field shows what they left.
    names_->ShowReplacement(edited.ReplaceInvalidCharacterWith);
    if (problem.Failed()) {
        // The problem names its field by object name, so renaming a widget also breaks the link
        // from a check to its balloon.
        Warn(findChild<QWidget*>(QString::fromStdString(problem.Field)),
             QString::fromStdString(problem.Message));
        return;
    }
    // The choices travel beside `edited` because NamesPage does not write them into it; either may
    // be -1 when nothing is selected.
    ApplyPreferences(settings_, edited, names_->Choices());
    accept();
}

void PreferencesDialog::Warn(QWidget* field, const QString& message) {
    // Without a field there is no place for a balloon, so the warning ends here.
    if (field == nullptr) {
        return;
    }
    for (int i = 0; i < pages_->count(); ++i) {
        // The field may lie several levels down, inside a path field or a group box, so the test
        // is for any ancestor and not just the parent.
        if (pages_->widget(i)->isAncestorOf(field)) {
            pages_->setCurrentIndex(i);
        }
    }
    // A page shown for the first time is laid out by a posted request: the balloon needs the
    // field's place now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // The focus is set after the page change, since a field on a hidden page cannot take it at
    // once.
    field->setFocus();
    balloon_->ShowAt(field, QStringLiteral("Warning"), message);
}

}  // namespace tarvelo::gui
