// MainActions: every action of the main window with its caption, shortcut, image and status-bar
// hint, and the menus and tool bar built from them.
#pragma once

#include <QList>
#include <QObject>

class QAction;
class QActionGroup;
class QMainWindow;
class QMenu;
class QToolBar;

namespace tarvelo::gui {

class MainActions : public QObject {
    Q_OBJECT
  public:
    explicit MainActions(QMainWindow* window);

    // Builds the menu bar and the tool bar of `window`.
    void BuildMenus(QMainWindow* window);

    // The actions a run disables: everything that changes the profile or opens other windows.
    QList<QAction*> DisabledDuringRun() const;

    // File
    QAction* actNew;
    QAction* actOpenProfile;
    QAction* actSaveProfile;
    QAction* actSaveProfileAs;
    QAction* actClearMRU;
    QAction* actLoadProfileDefaults;
    QAction* actSaveProfileDefaults;
    QAction* actPreferences;
    QAction* actFTPManager;
    QAction* actStart;
    QAction* actExit;
    QMenu* mnuRecent = nullptr;
    // Folders
    QAction* actAddSelectedFolder;
    QAction* actAddSubFolders;
    QAction* actEditFolderOptions;
    QAction* actEditAllFolderOptions;
    QAction* actDeleteFolders;
    QAction* actActivateAll;
    QAction* actActivateNone;
    QAction* actActivateInvert;
    QAction* actRemoveInvalidFolders;
    QAction* actLocateFolder;
    QAction* actAddDate;
    QAction* actAddBackslashDate;
    QAction* actResetColumns;
    QAction* actSourceFolder;
    QAction* actParentFolder;
    QAction* actPromptForFolder;
    QAction* actDefaultFolder;
    // View
    QAction* actSelectFolders;
    QAction* actOptions;
    QAction* actLargeIcons;
    QAction* actSmallItems;
    QAction* actList;
    QAction* actDetails;
    QAction* actRepositionPanes;
    QAction* act640by480;
    QAction* act800by600;
    QAction* act1024by768;
    QAction* actHideToTray;
    // Tools
    QAction* actIndividualZIP;
    QAction* actConvertFolder;
    // Help
    QAction* actHelp;
    QAction* actReadMe;
    QAction* actChangelog;
    QAction* actQuickTour;
    QAction* actCheckUpdate;
    QAction* actAbout;

    QToolBar* toolBar = nullptr;
    QMenu* mnuView = nullptr;

  private:
    QAction* Make(const char* name, const QString& text, const QString& hint);

    QMainWindow* window_;
    QActionGroup* destinations_;
    QActionGroup* viewStyles_;
};

}  // namespace tarvelo::gui
