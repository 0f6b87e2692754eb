// MainActions: actions, menus and tool bar of the main window.
#include "gui/main_actions.h"

#include <QAction>
#include <QActionGroup>
#include <QMainWindow>
#include <QMenuBar>
#include <QStyle>
#include <QToolBar>

#include "gui/icons.h"

namespace tarvelo::gui {

namespace {

// Creates the main window's actions once and then places the same objects in the menus and the
// tool bar, so that enabling, ticking or renaming an action shows in both places. The constructor
// makes the actions with their texts, icons and shortcuts and puts the alternatives into exclusive
// groups. BuildMenus then arranges them and must run after it. DisabledDuringRun names the actions
// that a run should block. What an action does when triggered is not decided here; these functions
// connect no handlers.
void SetIcon(QAction* action, const char* themeName, QStyle::StandardPixmap fallback) {
    const QIcon standard =
        action->parent() != nullptr
            ? qobject_cast<QWidget*>(action->parent())->style()->standardIcon(fallback)
            : QIcon();
    action->setIcon(QIcon::fromTheme(QString::fromLatin1(themeName), standard));
}

}  // namespace

// The window becomes the parent and so owns the action. The name is the action's key for findChild
// and should match the member it is stored in. An action made here is not yet on any widget, so
// its shortcut works only once it has been added to one, as BuildMenus does.
QAction* MainActions::Make(const char* name, const QString& text, const QString& hint) {
    auto* action = new QAction(text, window_);
    action->setObjectName(QString::fromLatin1(name));
    action->setStatusTip(hint);
    // Tool tips do not treat the ampersand as a mnemonic mark, so it is taken out: "E&xit" becomes
    // "Exit".
    action->setToolTip(QString(text).remove(QLatin1Char('&')));
    return action;
}

// window_ is set in the initialiser list because every Make call below uses it as the parent.
// Being a child of the window, this object is deleted along with it, as are the actions and the
// two groups.
MainActions::MainActions(QMainWindow* window)
    : QObject(window),
      window_(window),
      destinations_(new QActionGroup(window)),
      viewStyles_(new QActionGroup(window)) {
    actNew = Make("actNew", QStringLiteral("&New profile"),
                  QStringLiteral("Start a new, empty profile"));
    // Standard keys take the platform's own binding, so New, Open, Save, Quit and Help follow the
    // desktop's habits; Start alone has a fixed key.
    actNew->setShortcut(QKeySequence::New);
    SetIcon(actNew, "document-new", QStyle::SP_FileIcon);
    actOpenProfile = Make("actOpenProfile", QStringLiteral("&Open profile..."),
                          QStringLiteral("Open a saved profile"));
    actOpenProfile->setShortcut(QKeySequence::Open);
    SetIcon(actOpenProfile, "document-open", QStyle::SP_DialogOpenButton);
    actSaveProfile = Make("actSaveProfile", QStringLiteral("&Save profile"),
                          QStringLiteral("Save the folder list and options as a profile"));
    actSaveProfile->setShortcut(QKeySequence::Save);
    SetIcon(actSaveProfile, "document-save", QStyle::SP_DialogSaveButton);
    actSaveProfileAs = Make("actSaveProfileAs", QStringLiteral("Save profile &as..."),
                            QStringLiteral("Save the profile under a new name"));
    SetIcon(actSaveProfileAs, "document-save-as", QStyle::SP_DialogSaveButton);
    actClearMRU = Make("actClearMRU", QStringLiteral("&Clear recent list"),
                       QStringLiteral("Remove all entries from the recent profiles list"));
    actLoadProfileDefaults =
        Make("actLoadProfileDefaults", QStringLiteral("&Load profile defaults"),
             QStringLiteral("Set the options to the saved profile defaults"));
    actSaveProfileDefaults =
        Make("actSaveProfileDefaults", QStringLiteral("Save options as profile &defaults"),
             QStringLiteral("New profiles start with the options shown now"));
    actPreferences =
        Make("actPreferences", QStringLiteral("&Preferences..."),
             QStringLiteral("Archivers, mail server, sounds, logs, archive names and start-up"));
    SetIcon(actPreferences, "preferences-other", QStyle::SP_FileDialogDetailedView);
    actFTPManager = Make("actFTPManager", QStringLiteral("&FTP sites..."),
                         QStringLiteral("Keep the FTP sites that the FTP options can pick from"));
    actStart =
        Make("actStart", QStringLiteral("&Start"), QStringLiteral("Begin archiving process"));
    actStart->setShortcut(QKeySequence(Qt::Key_F9));
    // Drawn, not themed: a symbolic theme image looks disabled beside the coloured OK image.
    actStart->setIcon(StartIcon());
    actIndividualZIP =
        Make("actIndividualZIP", QStringLiteral("&Individual files to ZIP..."),
             QStringLiteral("Archive every file of a folder into a ZIP archive of its own"));
    actConvertFolder = Make("actConvertFolder", QStringLiteral("&Convert folders to ZIP..."),
                            QStringLiteral("Turn each folder into a ZIP archive placed inside it"));
    actExit = Make("actExit", QStringLiteral("E&xit"), QStringLiteral("Close Tarvelo"));
    actExit->setShortcut(QKeySequence::Quit);
    SetIcon(actExit, "application-exit", QStyle::SP_DialogCloseButton);

    actAddSelectedFolder =
        Make("actAddSelectedFolder", QStringLiteral("&Add selected folder"),
             QStringLiteral("Add the folder selected in the explorer to the folder list"));
    SetIcon(actAddSelectedFolder, "list-add", QStyle::SP_FileDialogNewFolder);
    actAddSubFolders =
        Make("actAddSubFolders", QStringLiteral("Add all &sub-folders"),
             QStringLiteral("Add every sub-folder of the folder selected in the explorer"));
    SetIcon(actAddSubFolders, "folder-new", QStyle::SP_DirOpenIcon);
    actEditFolderOptions =
        Make("actEditFolderOptions", QStringLiteral("Folder &options..."),
             QStringLiteral("Edit the masks, name and destination of the selected folder"));
    SetIcon(actEditFolderOptions, "document-properties", QStyle::SP_FileDialogDetailedView);
    actEditAllFolderOptions =
        Make("actEditAllFolderOptions", QStringLiteral("&Edit all folder options..."),
             QStringLiteral("Change the names, destinations and masks of several folders at once"));
    actDeleteFolders = Make("actDeleteFolders", QStringLiteral("&Delete"),
                            QStringLiteral("Remove the selected folders from the list"));
    SetIcon(actDeleteFolders, "list-remove", QStyle::SP_TrashIcon);
    // The hints of the three activation actions promise a double reach: the selected rows if there
    // are some, otherwise the whole list. The handlers have to keep to that, as the action itself
    // carries no scope.
    actActivateAll = Make("actActivateAll", QStringLiteral("Activate a&ll"),
                          QStringLiteral("Tick all folders (or the selected ones)"));
    SetIcon(actActivateAll, "checkbox-checked", QStyle::SP_DialogApplyButton);
    actActivateNone = Make("actActivateNone", QStringLiteral("Activate &none"),
                           QStringLiteral("Untick all folders (or the selected ones)"));
    SetIcon(actActivateNone, "checkbox", QStyle::SP_DialogCancelButton);
    actActivateInvert =
        Make("actActivateInvert", QStringLiteral("&Invert activation"),
             QStringLiteral("Invert the ticks of all folders (or the selected ones)"));
    SetIcon(actActivateInvert, "view-refresh", QStyle::SP_BrowserReload);
    actRemoveInvalidFolders =
        Make("actRemoveInvalidFolders", QStringLiteral("&Remove invalid folders"),
             QStringLiteral("Remove every entry whose folder no longer exists"));
    actLocateFolder = Make("actLocateFolder", QStringLiteral("Lo&cate folder"),
                           QStringLiteral("Show the selected entry's folder in the explorer"));
    // The %date% here is plain text for the user to read. Nothing in this function expands it, and
    // the string must not be passed through QString::arg expecting it to be filled in.
    actAddDate =
        Make("actAddDate", QStringLiteral("Append %date% to all destinations"),
             QStringLiteral("Every destination gets \" %date%\", replaced by the run's date"));
    actAddBackslashDate =
        Make("actAddBackslashDate", QStringLiteral("Append /%date% to all destinations"),
             QStringLiteral("Every destination gets a dated sub-folder"));
    actResetColumns = Make("actResetColumns", QStringLiteral("Reset &columns"),
                           QStringLiteral("Restore the folder list's columns"));
    actSourceFolder =
        Make("actSourceFolder", QStringLiteral("Destination: the source folder"),
             QStringLiteral("New entries write their archive into the folder itself"));
    actParentFolder =
        Make("actParentFolder", QStringLiteral("Destination: the parent folder"),
             QStringLiteral("New entries write their archive into the folder's parent"));
    actPromptForFolder = Make("actPromptForFolder", QStringLiteral("Destination: ask every time"),
                              QStringLiteral("Ask for the destination whenever folders are added"));
    actDefaultFolder = Make("actDefaultFolder", QStringLiteral("Destination: as in preferences"),
                            QStringLiteral("New entries follow the default destination setting"));
    // A QActionGroup is exclusive unless told otherwise, so ticking one destination unticks the
    // one before. The actions must be checkable for this to work.
    for (QAction* a : {actSourceFolder, actParentFolder, actPromptForFolder, actDefaultFolder}) {
        a->setCheckable(true);
        destinations_->addAction(a);
    }
    // An exclusive group starts with nothing ticked, so a first choice is made here. Its toggled
    // signal goes out before the constructor returns; code that connects later has to read the
    // state instead of waiting for the signal.
    actDefaultFolder->setChecked(true);

    // This and actOptions are plain commands, not checkable ones, so the menu does not show which
    // page is open.
    actSelectFolders = Make("actSelectFolders", QStringLiteral("&Folders"),
                            QStringLiteral("Show the explorer and the folder list"));
    SetIcon(actSelectFolders, "folder", QStyle::SP_DirIcon);
    actOptions = Make("actOptions", QStringLiteral("O&ptions"),
                      QStringLiteral("Show the profile's options"));
    SetIcon(actOptions, "preferences-system", QStyle::SP_FileDialogListView);
    actLargeIcons = Make("actLargeIcons", QStringLiteral("&Large icons"),
                         QStringLiteral("Explorer file list: large icons"));
    actSmallItems = Make("actSmallItems", QStringLiteral("&Small icons"),
                         QStringLiteral("Explorer file list: small icons"));
    actList = Make("actList", QStringLiteral("L&ist"), QStringLiteral("Explorer file list: list"));
    actDetails = Make("actDetails", QStringLiteral("&Details"),
                      QStringLiteral("Explorer file list: details"));
    // The view styles have a group of their own. In one group with the destinations, picking a
    // file list style would untick the chosen destination.
    for (QAction* a : {actLargeIcons, actSmallItems, actList, actDetails}) {
        a->setCheckable(true);
        viewStyles_->addAction(a);
    }
    // Large icons is the starting tick; a file list that starts in another style would disagree
    // with the menu.
    actLargeIcons->setChecked(true);
    actRepositionPanes =
        Make("actRepositionPanes", QStringLiteral("&Reposition panes"),
             QStringLiteral("Give the explorer and its file list their default sizes"));
    // The three size actions carry their size in the name and texts only, with no data attached,
    // so a handler has to know the numbers itself. Changing a size means changing both sides.
    act640by480 =
        Make("act640by480", QStringLiteral("640 x 480"), QStringLiteral("Window size 640 by 480"));
    act800by600 =
        Make("act800by600", QStringLiteral("800 x 600"), QStringLiteral("Window size 800 by 600"));
    act1024by768 = Make("act1024by768", QStringLiteral("1024 x 768"),
                        QStringLiteral("Window size 1024 by 768"));
    actHideToTray = Make("actHideToTray", QStringLiteral("&Hide to notification area"),
                         QStringLiteral("Hide the window; the notification-area icon restores it"));

    actHelp = Make("actHelp", QStringLiteral("&Help"), QStringLiteral("Open the help page"));
    actHelp->setShortcut(QKeySequence::HelpContents);
    SetIcon(actHelp, "help-contents", QStyle::SP_DialogHelpButton);
    actReadMe =
        Make("actReadMe", QStringLiteral("&Read me"), QStringLiteral("Open the read-me file"));
    actChangelog = Make("actChangelog", QStringLiteral("&Change log"),
                        QStringLiteral("Open the list of changes"));
    actQuickTour = Make("actQuickTour", QStringLiteral("&Quick tour"),
                        QStringLiteral("Show the quick tour of the window"));
    actCheckUpdate = Make("actCheckUpdate", QStringLiteral("Check for &updates"),
                          QStringLiteral("How a newer version of Tarvelo comes"));
    actAbout = Make("actAbout", QStringLiteral("&About Tarvelo"),
                    QStringLiteral("The version of Tarvelo and its licence"));
    SetIcon(actAbout, "help-about", QStyle::SP_MessageBoxInformation);
}

// Sets mnuRecent, mnuView and toolBar, so code that uses them must run after this. Call it once: a
// second call would append another set of menus and another tool bar. The menus belong to the menu
// bar and the bar to the window, so the local pointers need no cleaning up.
void MainActions::BuildMenus(QMainWindow* window) {
    QMenuBar* bar = window->menuBar();
    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    file->addAction(actNew);
    file->addAction(actOpenProfile);
    // Created without entries and kept in a member, since its content depends on the profiles used
    // and changes while the program runs.
    mnuRecent = file->addMenu(QStringLiteral("&Recent profiles"));
    mnuRecent->setObjectName(QStringLiteral("ProfileMRU"));
    file->addAction(actSaveProfile);
    file->addAction(actSaveProfileAs);
    file->addSeparator();
    file->addAction(actLoadProfileDefaults);
    file->addAction(actSaveProfileDefaults);
    file->addSeparator();
    file->addAction(actPreferences);
    file->addAction(actFTPManager);
    file->addSeparator();
    file->addAction(actStart);
    file->addSeparator();
    file->addAction(actExit);

    // The mnemonic is the O because File already has the F; the five menus answer to F, O, V, T
    // and H.
    QMenu* folders = bar->addMenu(QStringLiteral("F&olders"));
    folders->addAction(actAddSelectedFolder);
    folders->addAction(actAddSubFolders);
    folders->addAction(actEditFolderOptions);
    folders->addAction(actEditAllFolderOptions);
    folders->addAction(actDeleteFolders);
    folders->addAction(actRemoveInvalidFolders);
    folders->addAction(actLocateFolder);
    folders->addSeparator();
    folders->addAction(actActivateAll);
    folders->addAction(actActivateNone);
    folders->addAction(actActivateInvert);
    folders->addSeparator();
    // The four destinations stand together between separators because they form one exclusive
    // choice, and exactly one of them carries the tick.
    folders->addAction(actSourceFolder);
    folders->addAction(actParentFolder);
    folders->addAction(actPromptForFolder);
    folders->addAction(actDefaultFolder);
    folders->addSeparator();
    folders->addAction(actAddDate);
    folders->addAction(actAddBackslashDate);
    folders->addAction(actResetColumns);

    // Kept in a member, unlike the other top-level menus, so that it can be reached after this
    // function returns.
    mnuView = bar->addMenu(QStringLiteral("&View"));
    mnuView->addAction(actSelectFolders);
    mnuView->addAction(actOptions);
    mnuView->addSeparator();
    mnuView->addAction(actLargeIcons);
    mnuView->addAction(actSmallItems);
    mnuView->addAction(actList);
    mnuView->addAction(actDetails);
    mnuView->addSeparator();
    mnuView->addAction(actRepositionPanes);
    mnuView->addAction(act640by480);
    mnuView->addAction(act800by600);
    mnuView->addAction(act1024by768);
    mnuView->addSeparator();
    mnuView->addAction(actHideToTray);

    QMenu* tools = bar->addMenu(QStringLiteral("&Tools"));
    tools->addAction(actIndividualZIP);
    tools->addAction(actConvertFolder);

    QMenu* help = bar->addMenu(QStringLiteral("&Help"));
    help->addAction(actHelp);
    help->addAction(actQuickTour);
    help->addAction(actReadMe);
    help->addAction(actChangelog);
    help->addSeparator();
    help->addAction(actCheckUpdate);
    help->addAction(actAbout);

    toolBar = window->addToolBar(QStringLiteral("Main"));
    // QMainWindow's saveState and restoreState recognise a tool bar by its object name, so a
    // changed name would no longer match a stored layout.
    toolBar->setObjectName(QStringLiteral("tbMain"));
    toolBar->setMovable(false);
    // The buttons show icons alone, so an action added below needs one; without an icon its button
    // falls back to the text. The twelve used here each get theirs in the constructor.
    toolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    toolBar->addAction(actNew);
    toolBar->addAction(actOpenProfile);
    toolBar->addAction(actSaveProfile);
    toolBar->addSeparator();
    toolBar->addAction(actActivateAll);
    toolBar->addAction(actActivateNone);
    toolBar->addAction(actActivateInvert);
    toolBar->addSeparator();
    toolBar->addAction(actAddSelectedFolder);
    toolBar->addAction(actAddSubFolders);
    toolBar->addAction(actEditFolderOptions);
    toolBar->addAction(actDeleteFolders);
    toolBar->addSeparator();
    // The same object as in the File menu, so disabling it once greys both the menu entry and this
    // button.
    toolBar->addAction(actStart);
    toolBar->addSeparator();
    toolBar->addAction(actHelp);
}

// Only returns the list; the caller does the disabling and, after the run, the enabling, which
// also turns the shortcuts off and on. Left out are Start, hiding to the notification area, and
// the help entries other than the quick tour, so those stay usable. The list is kept by hand: a
// new action that changes the profile, the settings or the view has to be added here, or it stays
// available while a run is working. The pointers remain owned by the window.
QList<QAction*> MainActions::DisabledDuringRun() const {
    return {actNew,
            actOpenProfile,
            actSaveProfile,
            actSaveProfileAs,
            actClearMRU,
            actLoadProfileDefaults,
            actSaveProfileDefaults,
            actPreferences,
            actFTPManager,
            actIndividualZIP,
            actConvertFolder,
            actExit,
            actAddSelectedFolder,
            actAddSubFolders,
            actEditFolderOptions,
            actEditAllFolderOptions,
            actDeleteFolders,
            actActivateAll,
            actActivateNone,
            actActivateInvert,
            actRemoveInvalidFolders,
            actLocateFolder,
            actAddDate,
            actAddBackslashDate,
            actResetColumns,
            actSourceFolder,
            actParentFolder,
            actPromptForFolder,
            actDefaultFolder,
            actSelectFolders,
            actOptions,
            actLargeIcons,
            actSmallItems,
            actList,
            actDetails,
            actRepositionPanes,
            act640by480,
            act800by600,
            act1024by768,
            actQuickTour};
}

}  // namespace tarvelo::gui
