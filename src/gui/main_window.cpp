// MainWindow: creation, layout, first display, resizing, closing and the help documents.
#include "gui/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "gui/countdown_box.h"
#include "gui/explorer_pane.h"
#include "gui/folder_list_view.h"
#include "gui/folder_model.h"
#include "gui/folder_page.h"
#include "gui/ftp_site_manager_dialog.h"
#include "gui/icons.h"
#include "gui/main_actions.h"
#include "gui/options/clear_files_page.h"
#include "gui/options/option_pages.h"
#include "gui/options/services_page.h"
#include "gui/options_page.h"
#include "gui/preferences/preferences_dialog.h"
#include "gui/progress_page.h"
#include "gui/quick_tour.h"
#include "gui/run_controller.h"
#include "gui/tray_icon.h"
#include "gui/wait_window.h"
#include "platform/platform.h"
#include "profile/profile_file.h"
#include "system/systemd_service_manager.h"

namespace tarvelo::gui {

// Builds the window in dependency order. Settings are read first because the later steps use their
// values. The actions and their tool bar must exist before BuildLayout, which puts them on buttons
// and looks up tool bar widgets. The tray icon must exist before ConnectActions, which connects an
// action to it. Work that needs a visible window, such as restoring the splitters and reporting a
// settings error, is left to showEvent.
MainWindow::MainWindow(WindowOptions options) : options_(std::move(options)) {
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Tarvelo"));
    if (!settings_.Load(SettingsFile::LocateFile(options_.settingsFile))) {
        // Shown once the window is up; the defaults stand in for what could not be read.
        settingsError_ = QString::fromStdString(settings_.Error());
    }
    ftpSites_.Load(settings_.Store());
    // A site value that cannot be read is left out; the other settings' reading goes on.
    settings_.Store().ClearError();
    // The callback ignores its argument, because UpdateCaption reads the caption from the profile
    // again and puts a run title in front when there is one. It captures this, so the destructor
    // has to detach it.
    profile_.CaptionChanged = [this](const std::string&) { UpdateCaption(); };
    setWindowIcon(ApplicationIcon());
    // A factory in the options can supply another service manager; without one the systemd manager
    // is used. services_ keeps ownership, while the run controller and the services page only get
    // a pointer or reference to it.
    services_ = options_.serviceManager ? options_.serviceManager()
                                        : std::make_unique<system::SystemdServiceManager>();

    model_ = new FolderModel(profile_, this);
    actions_ = new MainActions(this);
    actions_->BuildMenus(this);
    BuildLayout();
    run_ = new RunController(this, services_.get(), this);
    tray_ = new TrayIcon(this, actions_->actExit);
    waitWindow_ = new WaitWindow(this);
    ConnectActions();
    ConnectRun();

    // Explorer view style: the first stored flag that is set, else large icons.
    const Settings& s = settings_.Values;
    // The index follows the order of the array in SetExplorerStyle. With List and Details both set
    // and the first two clear, the result is 2, so List wins.
    SetExplorerStyle(s.LargeIcons ? 0 : s.SmallItems ? 1 : s.List ? 2 : s.Details ? 3 : 0);
    LoadDefaults();
    RebuildRecentMenu();
    // A configured startup folder takes precedence over the folder that WriteSettingsAtClose
    // stored last time. If the chosen one cannot be selected, for instance because it was deleted,
    // the home folder is used.
    const std::string& start =
        !s.DefaultStartupFolder.empty() ? s.DefaultStartupFolder : s.ShellTreeFolder;
    if (!folderPage_->Explorer()->SelectFolder(QString::fromStdString(start))) {
        folderPage_->Explorer()->SelectFolder(QDir::homePath());
    }
    // Must come after LoadDefaults, so that whatever was counted while the profile was being
    // filled does not stay behind as a user's change.
    profile_.SetChangeCount(0);
    resize(1024, 700);
    ShowFolderPage();
    folderPage_->Explorer()->FocusTree();
}

// The child widgets are destroyed after this body has run, by the base class. Detaching the
// callback first keeps a late caption change from calling UpdateCaption on a window that is
// already partly gone.
MainWindow::~MainWindow() {
    profile_.CaptionChanged = nullptr;
}

// Creates the page buttons, the stacked pages, the start button, the status bar and the tour. It
// reads actions_, model_ and services_, so all three must be set before the call.
void MainWindow::BuildLayout() {
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(5, 5, 5, 5);
    layout->setSpacing(5);

    auto pageButton = [this](QAction* action, const char* name) {
        auto* button = new QToolButton(this);
        button->setObjectName(QString::fromLatin1(name));
        // The default action supplies text, icon, enabled state and checked state, and a click
        // triggers it. Menu, tool bar and button therefore cannot drift apart.
        button->setDefaultAction(action);
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setMinimumWidth(110);
        return button;
    };
    btnSelectFolders_ = pageButton(actions_->actSelectFolders, "btnSelectFolders");
    btnOptions_ = pageButton(actions_->actOptions, "btnOptions");
    // This button has no action behind it, so its text and state are set by hand. It starts
    // hidden.
    btnProgress_ = new QToolButton(this);
    btnProgress_->setObjectName(QStringLiteral("btnProgress"));
    btnProgress_->setText(QStringLiteral("Progress"));
    btnProgress_->setCheckable(true);
    btnProgress_->setChecked(true);
    btnProgress_->setMinimumWidth(110);
    btnProgress_->hide();
    auto* buttons = new QHBoxLayout();
    buttons->addWidget(btnSelectFolders_);
    buttons->addWidget(btnOptions_);
    buttons->addWidget(btnProgress_);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    pages_ = new QStackedWidget(this);
    folderPage_ = new FolderPage(profile_, model_, pages_);
    optionsPage_ = new OptionsPage(services_->Available(), pages_);
    const WindowServices& desktop = options_.services;
    // The chooser lambda holds its own copy of the window services, because capturing the
    // reference by value copies the object. Only the dialog's parent window is reached through
    // this.
    optionPages_ = new OptionPages(
        profile_, ftpSites_,
        [this, desktop](const QString& start) {
            return desktop.chooseExistingFile(this, QStringLiteral("Program to execute"), start,
                                              QStringLiteral("All files (*)"));
        },
        optionsPage_);
    clearFilesPage_ = new ClearFilesPage(profile_, options_.services, optionsPage_);
    optionsPage_->Place(QStringLiteral("Clear files"), clearFilesPage_);
    // The same availability answer was given to the OptionsPage constructor above, and the two
    // have to agree. Without a service manager no services page is made, and servicesPage_ gets no
    // value here.
    if (services_->Available()) {
        servicesPage_ = new ServicesPage(profile_, *services_, optionsPage_);
        optionsPage_->Place(QStringLiteral("Services"), servicesPage_);
        servicesPage_->RefreshServices();
    }
    progressPage_ = new ProgressPage(pages_);
    pages_->addWidget(folderPage_);
    pages_->addWidget(optionsPage_);
    pages_->addWidget(progressPage_);
    layout->addWidget(pages_, 1);

    btnStart_ = new QPushButton(this);
    btnStart_->setObjectName(QStringLiteral("btnStart"));
    btnStart_->setMinimumSize(110, 32);
    // QPushButton has no default action as QToolButton does, so the start action's state is copied
    // over by hand. The changed signal repeats the copy after each change, and the direct call
    // below supplies the first state. Clicks go to the action's trigger, so button and menu both
    // end in StartOrStop.
    auto syncStart = [this] {
        btnStart_->setText(actions_->actStart->text());
        btnStart_->setIcon(actions_->actStart->icon());
        btnStart_->setEnabled(actions_->actStart->isEnabled());
        btnStart_->setStatusTip(actions_->actStart->statusTip());
    };
    connect(actions_->actStart, &QAction::changed, this, syncStart);
    connect(btnStart_, &QPushButton::clicked, actions_->actStart, &QAction::trigger);
    syncStart();
    auto* bottom = new QHBoxLayout();
    bottom->addStretch(1);
    bottom->addWidget(btnStart_);
    layout->addLayout(bottom);
    setCentralWidget(central);
    statusBar()->setObjectName(QStringLiteral("sbMain"));
    lblLastSuccess_ = new QLabel(this);
    lblLastSuccess_->setObjectName(QStringLiteral("lblLastSuccess"));
    lblLastSuccess_->hide();  // an untitled profile has never run
    statusBar()->addPermanentWidget(lblLastSuccess_);

    // Gathered last, because the tour points at widgets that must already exist. widgetForAction
    // returns null for an action that is not on the tool bar, so taking one of these two actions
    // off the bar would leave its tour step without a widget.
    QuickTour::Anchors anchors;
    anchors.folderList = folderPage_->List();
    anchors.optionsButton = btnOptions_;
    anchors.toolBar = actions_->toolBar;
    anchors.explorerTree = folderPage_->Explorer()->Tree();
    anchors.startButton = btnStart_;
    anchors.addSubFoldersButton = actions_->toolBar->widgetForAction(actions_->actAddSubFolders);
    anchors.activateAllButton = actions_->toolBar->widgetForAction(actions_->actActivateAll);
    tour_ = new QuickTour(this, anchors);
    connect(tour_, &QuickTour::folderPageWanted, this, &MainWindow::ShowFolderPage);
}

// Connects the actions and the folder list's signals to the methods that carry them out. Called
// once by the constructor; a second call would make each command run twice.
void MainWindow::ConnectActions() {
    MainActions& a = *actions_;
    connect(a.actNew, &QAction::triggered, this, &MainWindow::NewProfile);
    connect(a.actOpenProfile, &QAction::triggered, this, &MainWindow::OpenProfile);
    connect(a.actSaveProfile, &QAction::triggered, this, &MainWindow::SaveProfileCommand);
    connect(a.actSaveProfileAs, &QAction::triggered, this, &MainWindow::SaveProfileAs);
    connect(a.actClearMRU, &QAction::triggered, this, &MainWindow::ClearRecentList);
    connect(a.actLoadProfileDefaults, &QAction::triggered, this, &MainWindow::LoadDefaults);
    connect(a.actSaveProfileDefaults, &QAction::triggered, this, &MainWindow::SaveDefaults);
    connect(a.actPreferences, &QAction::triggered, this, &MainWindow::OpenPreferences);
    connect(a.actFTPManager, &QAction::triggered, this, &MainWindow::OpenFtpSiteManager);
    connect(a.actIndividualZIP, &QAction::triggered, this, &MainWindow::OpenIndividualArchiving);
    connect(a.actConvertFolder, &QAction::triggered, this, &MainWindow::OpenFolderConversion);
    connect(a.actStart, &QAction::triggered, this, &MainWindow::StartOrStop);
    // Exit goes through close and so through closeEvent, which means that the running check and
    // the save question apply to it as well.
    connect(a.actExit, &QAction::triggered, this, &QWidget::close);

    connect(a.actAddSelectedFolder, &QAction::triggered, this, &MainWindow::AddSelectedFolder);
    connect(a.actAddSubFolders, &QAction::triggered, this, &MainWindow::AddSubFolders);
    connect(a.actEditFolderOptions, &QAction::triggered, this, [this] { EditFolder(true); });
    connect(a.actEditAllFolderOptions, &QAction::triggered, this, &MainWindow::EditAllFolders);
    connect(a.actDeleteFolders, &QAction::triggered, this, &MainWindow::DeleteSelected);
    connect(a.actRemoveInvalidFolders, &QAction::triggered, this, &MainWindow::RemoveInvalid);
    connect(a.actLocateFolder, &QAction::triggered, this, &MainWindow::LocateFolder);
    connect(a.actActivateAll, &QAction::triggered, this,
            [this] { ActivateEntries(Activation::All); });
    connect(a.actActivateNone, &QAction::triggered, this,
            [this] { ActivateEntries(Activation::None); });
    connect(a.actActivateInvert, &QAction::triggered, this,
            [this] { ActivateEntries(Activation::Invert); });
    // The helper changes the profile directly, so the list has to be reloaded to show the new
    // destinations.
    connect(a.actAddDate, &QAction::triggered, this, [this] {
        AddDateToAllDestinations(profile_);
        ReloadList();
    });
    connect(a.actAddBackslashDate, &QAction::triggered, this, [this] {
        AddDelimiterDateToAllDestinations(profile_);
        ReloadList();
    });
    connect(a.actResetColumns, &QAction::triggered, folderPage_, &FolderPage::ResetColumns);

    connect(a.actSelectFolders, &QAction::triggered, this, &MainWindow::ShowFolderPage);
    connect(a.actOptions, &QAction::triggered, this, &MainWindow::ShowOptionsPage);
    connect(a.actLargeIcons, &QAction::triggered, this, [this] { SetExplorerStyle(0); });
    connect(a.actSmallItems, &QAction::triggered, this, [this] { SetExplorerStyle(1); });
    connect(a.actList, &QAction::triggered, this, [this] { SetExplorerStyle(2); });
    connect(a.actDetails, &QAction::triggered, this, [this] { SetExplorerStyle(3); });
    connect(a.actRepositionPanes, &QAction::triggered, folderPage_, &FolderPage::RepositionPanes);
    connect(a.act640by480, &QAction::triggered, this, [this] { resize(640, 480); });
    connect(a.act800by600, &QAction::triggered, this, [this] { resize(800, 600); });
    connect(a.act1024by768, &QAction::triggered, this, [this] { resize(1024, 768); });
    // Tray support is tested once, here; a tray that appears later does not enable the action.
    a.actHideToTray->setEnabled(TrayIcon::Available());
    connect(a.actHideToTray, &QAction::triggered, tray_, &TrayIcon::HideWindow);

    connect(a.actHelp, &QAction::triggered, this,
            [this] { OpenDocument(QStringLiteral("help.html"), true); });
    connect(a.actReadMe, &QAction::triggered, this,
            [this] { OpenDocument(QStringLiteral("readme.txt"), true); });
    connect(a.actChangelog, &QAction::triggered, this,
            [this] { OpenDocument(QStringLiteral("changelog.txt"), true); });
    connect(a.actQuickTour, &QAction::triggered, this, [this] { tour_->ShowStep(0); });
    connect(a.actCheckUpdate, &QAction::triggered, this, &MainWindow::CheckForUpdates);
    connect(a.actAbout, &QAction::triggered, this, &MainWindow::ShowAbout);

    FolderListView* list = folderPage_->List();
    connect(list, &FolderListView::namesDropped, this, &MainWindow::DropNames);
    connect(list, &FolderListView::deleteRequested, this, &MainWindow::DeleteSelected);
    connect(list, &FolderListView::editRequested, this, &MainWindow::EditFolder);
    connect(list->header(), &QHeaderView::sectionClicked, this, &MainWindow::SortByColumn);
}

// The folder page is the fallback: any current widget other than the progress or options page
// counts as Folders.
MainWindow::Page MainWindow::CurrentPage() const {
    if (pages_->currentWidget() == progressPage_) {
        return Page::Progress;
    }
    return pages_->currentWidget() == optionsPage_ ? Page::Options : Page::Folders;
}

// Does nothing while a run is in progress or its result is still shown, so the progress page stays
// in front. Code that wants to leave that page must change phase_ first.
void MainWindow::ShowFolderPage() {
    if (phase_ == RunPhase::Running || phase_ == RunPhase::Finished) {
        return;
    }
    pages_->setCurrentWidget(folderPage_);
    folderPage_->RefreshDetails();
}

void MainWindow::ShowOptionsPage() {
    if (phase_ == RunPhase::Running || phase_ == RunPhase::Finished) {
        return;
    }
    // The fields are filled from the profile before the page comes to the front, so that it never
    // appears with values from before the last change.
    RefreshOptionPages();
    pages_->setCurrentWidget(optionsPage_);
    optionsPage_->FocusTree();
    optionsPage_->SelectCategory(optionsPage_->CurrentCategory());
}

void MainWindow::RefreshOptionPages() {
    optionPages_->ShowProfile();
}

// Hands the dialog the functions it needs to reach the desktop. The choosers look up the active
// modal widget when they are called, not now, so that they open above the preferences dialog
// rather than behind it.
void MainWindow::OpenPreferences() {
    const WindowServices& desktop = options_.services;
    PreferencesServices services;
    services.chooseFile = [desktop](const QString& title, const QString& start,
                                    const QString& filter) {
        return desktop.chooseExistingFile(QApplication::activeModalWidget(), title, start, filter);
    };
    services.chooseFolder = [desktop](const QString& title, const QString& start) {
        return desktop.chooseFolder(QApplication::activeModalWidget(), title, start);
    };
    services.playSound = desktop.playSound;
    services.openUrl = desktop.openUrl;
    services.openDocument = [this](const QString& name) { OpenDocument(name, false); };
    PreferencesDialog dialog(settings_, std::move(services), this);
    dialog.exec();
}

// Compares the site list before and after the dialog. The flag only ever goes from false to true
// here: a second visit without changes does not cancel the first. The sites reach the settings
// store when the window closes.
void MainWindow::OpenFtpSiteManager() {
    const std::vector<FtpSite> before = ftpSites_.Sites();
    FtpSiteManagerDialog dialog(ftpSites_, this);
    dialog.exec();
    ftpSitesChanged_ = ftpSitesChanged_ || ftpSites_.Sites() != before;
}

void MainWindow::UpdateCaption() {
    const QString caption = QString::fromStdString(profile_.Caption());
    setWindowTitle(runTitle_.isEmpty() ? caption : runTitle_ + QStringLiteral(" - ") + caption);
}

// Checks the matching menu action and switches the explorer. style must be 0 to 3, and the array
// order must match the values of ViewStyle, since the same number is used as index and as enum
// value.
void MainWindow::SetExplorerStyle(int style) {
    QAction* actions[4] = {actions_->actLargeIcons, actions_->actSmallItems, actions_->actList,
                           actions_->actDetails};
    actions[style]->setChecked(true);
    folderPage_->Explorer()->SetViewStyle(static_cast<ViewStyle>(style));
}

void MainWindow::RestoreLayout() {
    const Settings& s = settings_.Values;
    // Zero stands for a size that was never stored. One zero is enough to drop both: a stored
    // height of 200 with a width of 0 still leads to the standard arrangement.
    if (s.HorizontalSplitter != 0 && s.VerticalSplitter != 0) {
        folderPage_->SetExplorerWidth(s.VerticalSplitter);
        folderPage_->Explorer()->SetFileListHeight(s.HorizontalSplitter);
        folderPage_->ResetColumns();
    } else {
        folderPage_->RepositionPanes();
    }
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Show events also arrive when the window comes back after being hidden, and the steps below
    // belong to the first display only.
    if (shown_) {
        return;
    }
    shown_ = true;
    RestoreLayout();
    // Once laid out, the tree can scroll to the folder it starts in.
    QTimer::singleShot(300, folderPage_->Explorer(), &ExplorerPane::ShowSelection);
    if (!settingsError_.isEmpty()) {
        ShowError(this, settingsError_);
    }
    Settings& s = settings_.Values;
    // The stored flags mean "already shown", hence the negation. Both are set and written before
    // anything opens, so help and tour appear on one start only, even if the program ends abruptly
    // afterwards.
    const bool firstHelp = !s.FirstTimeHelp;
    const bool firstTour = !s.DisplayHelp;
    s.FirstTimeHelp = true;
    s.DisplayHelp = true;
    settings_.WriteFirstStart();
    if (firstHelp) {
        OpenDocument(QStringLiteral("help.html"), false);
    }
    if (!IsUnattended(StartMode()) &&
        UpdateCheckDue(settings_.Values, std::chrono::system_clock::now())) {
        CheckForUpdates();
    }
    // The timer fires from the event loop, so even a delay of 0 lets the window finish its current
    // event before the command line is evaluated.
    QTimer::singleShot(options_.commandLineDelayMs, this, &MainWindow::EvaluateCommandLine);
    if (firstTour) {
        tour_->ShowStep(0);
    }
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    // A resize can arrive before BuildLayout has created the tour.
    if (tour_ != nullptr) {
        tour_->Reposition();
    }
}

// Checks in a fixed order: a run in progress refuses the close, then unsaved changes may be asked
// about, and only then are settings written. A cancelled close therefore leaves the settings file
// untouched. After an unattended run no question is asked, since nobody may be there to answer it.
void MainWindow::closeEvent(QCloseEvent* event) {
    if (Running()) {
        event->ignore();
        statusBar()->showMessage(QStringLiteral("A run is under way: stop it before closing"),
                                 5000);
        return;
    }
    const bool commandLineRun = IsUnattended(runMode_);
    if (!commandLineRun &&
        profile_.ShouldAskToSave(settings_.Values.DisableProfileChangedWarning) &&
        !QuerySaveChanges()) {
        event->ignore();
        return;
    }
    WriteSettingsAtClose();
    waitWindow_->close();
    event->accept();
}

// Stores what the constructor and RestoreLayout read back at the next start. Exactly one view flag
// can be true: for List the four become false, false, true, false, which gives index 2 again.
// Sites go into the store before Save, so one write covers both. A failed save is reported but
// does not stop the closing.
void MainWindow::WriteSettingsAtClose() {
    Settings& s = settings_.Values;
    s.HorizontalSplitter = folderPage_->Explorer()->FileListHeight();
    s.VerticalSplitter = folderPage_->ExplorerWidth();
    const ViewStyle style = folderPage_->Explorer()->Style();
    s.LargeIcons = style == ViewStyle::LargeIcons;
    s.SmallItems = style == ViewStyle::SmallItems;
    s.List = style == ViewStyle::List;
    s.Details = style == ViewStyle::Details;
    s.ShellTreeFolder = folderPage_->Explorer()->SelectedFolder().toStdString();
    if (ftpSitesChanged_) {
        ftpSites_.Save(settings_.Store());
    }
    if (!settings_.Save()) {
        ShowError(this, QString::fromStdString(settings_.Error()));
    }
}

// A configured document folder wins without any check that the file exists. Otherwise the docs
// folder beside the program is tried, then the shared one. If neither has the file, the first path
// is returned, so that the caller's message can name a place.
QString MainWindow::DocumentPath(const QString& name) const {
    if (!options_.documentFolder.isEmpty()) {
        return QDir(options_.documentFolder).filePath(name);
    }
    const QString program = QString::fromStdString(platform::ProgramFolder());
    const QString beside = program + QStringLiteral("docs/") + name;
    if (QFileInfo::exists(beside)) {
        return beside;
    }
    // The program folder must end with a slash, as the text is simply appended. From /usr/bin/
    // this gives /usr/bin/../share/tarvelo/docs/, which canonicalFilePath shortens to
    // /usr/share/tarvelo/docs/. That call returns an empty string for a file that does not exist,
    // hence the test first.
    const QString installed = program + QStringLiteral("../share/tarvelo/docs/") + name;
    return QFileInfo::exists(installed) ? QFileInfo(installed).canonicalFilePath() : beside;
}

// With reportMissing false the opening is still attempted, but failure stays silent; the first
// start and the preferences dialog use it that way.
void MainWindow::OpenDocument(const QString& name, bool reportMissing) {
    const QString path = DocumentPath(name);
    if (reportMissing && !QFileInfo::exists(path)) {
        ShowError(this, QStringLiteral("File \"%1\" not found").arg(path));
        return;
    }
    // Where the desktop has no viewer for the file, the command would otherwise do nothing.
    if (!options_.services.openUrl(QUrl::fromLocalFile(path)) && reportMissing) {
        ShowWarning(this, QStringLiteral("No program could be started to show \"%1\". Open the "
                                         "file with a viewer of your choice.")
                              .arg(path));
    }
}

}  // namespace tarvelo::gui
