// MainWindow (TfrmMain): the window over one profile: the folder page, the options page and the
// progress page, the profile's lifecycle, the run on a worker thread, the one-shot command line
// and the closing rules. Its parts live in main_window_*.cpp by concern.
#pragma once

#include <QMainWindow>
#include <QStringList>
#include <functional>
#include <memory>
#include <string>

#include "folderlist/folder_adding.h"
#include "folderlist/folder_list_ops.h"
#include "gui/window_services.h"
#include "profile/command_line.h"
#include "profile/ftp_site_table.h"
#include "profile/profile.h"
#include "profile/settings.h"
#include "run/exit_codes.h"

class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace tarvelo::system {
class ServiceManager;
}

namespace tarvelo::gui {

class ClearFilesPage;
class ServicesPage;
class FolderModel;
class FolderPage;
class MainActions;
class OptionPages;
class OptionsPage;
class ProgressPage;
class QuickTour;
class RunController;
class TrayIcon;
class WaitWindow;

struct WindowOptions {
    std::string settingsFile;  // empty: found as tarvelo-run finds it
    QStringList arguments;     // the command line, without the program name
    WindowServices services = WindowServices::Desktop();
    // The system's service manager; empty: systemd's.
    std::function<std::unique_ptr<system::ServiceManager>()> serviceManager;
    // Where the documents (help, read-me, licence text) are; empty: beside the program.
    QString documentFolder;
    // Delay of the one-shot command-line evaluation after the window is shown.
    int commandLineDelayMs = 100;
};

// Exit codes of the command-line modes: tarvelo-run's.
using run::kExitNotStarted;
using run::kExitRunErrors;
using run::kExitSuccess;

class MainWindow : public QMainWindow {
    Q_OBJECT
  public:
    enum class Page { Folders, Options, Progress };
    enum class RunPhase { Idle, Starting, Running, Finished };

    explicit MainWindow(WindowOptions options);
    ~MainWindow() override;

    // --- state, for the program and its tests ---
    Profile& CurrentProfile() { return profile_; }
    SettingsFile& SettingsStore() { return settings_; }
    // The saved FTP sites, read at start-up and written at close when they changed.
    FtpSiteTable& FtpSites() { return ftpSites_; }
    MainActions* Actions() const { return actions_; }
    FolderModel* Model() const { return model_; }
    FolderPage* Folders() const { return folderPage_; }
    OptionsPage* Options() const { return optionsPage_; }
    OptionPages* OptionControls() const { return optionPages_; }
    ClearFilesPage* ClearFiles() const { return clearFilesPage_; }
    // Null when no service manager can be reached.
    ServicesPage* Services() const { return servicesPage_; }
    ProgressPage* Progress() const { return progressPage_; }
    QuickTour* Tour() const { return tour_; }
    QPushButton* StartButton() const { return btnStart_; }
    // "Last successful backup: ..." of the current profile, in the status bar.
    QLabel* LastSuccessLabel() const { return lblLastSuccess_; }
    Page CurrentPage() const;
    RunPhase Phase() const { return phase_; }
    bool Running() const;
    tarvelo::RunMode Mode() const { return runMode_; }
    // Started by the command line to run and end ("x", "addtree"): no dialog may wait.
    bool Unattended() const;
    int ExitCode() const { return exitCode_; }
    QString SettingsError() const { return settingsError_; }

    // --- profile lifecycle ---
    bool LoadProfile(const QString& fileName);
    bool SaveProfile(const QString& fileName, bool foldersOnly);
    bool SaveProfileCommand();
    bool SaveProfileAs();
    void NewProfile();
    void OpenProfile();
    // The save question: false when the user chose Cancel.
    bool QuerySaveChanges();
    void UpdateCaption();

    // --- pages ---
    void ShowFolderPage();
    void ShowOptionsPage();
    // Shows the profile's options on the option pages again.
    void RefreshOptionPages();
    // actPreferencesExecute: the Preferences dialog, modal; its OK changes the settings.
    void OpenPreferences();
    // actFTPManagerExecute: the FTP site manager, modal, over the live site table.
    void OpenFtpSiteManager();
    // actIndividualZIPExecute: the individual-file archiving window, modal (main_window_tools.cpp).
    void OpenIndividualArchiving();
    // actConvertFolderExecute: the folder conversion window, modal, starting at the folder
    // selected in the folder tree.
    void OpenFolderConversion();

    // --- folder list ---
    void AddSelectedFolder();
    void AddSubFolders();
    int AddSubFoldersOf(const QString& path, const std::optional<AddModes>& modes);
    void DropNames(const QStringList& names);
    void EditFolder(bool needsSingleSelection);
    // UpdateAllFiles: the multi-entry edit dialog over every entry, or the selected ones when
    // two or more are selected.
    void EditAllFolders();
    void DeleteSelected();
    void RemoveInvalid();
    void LocateFolder();
    void ActivateEntries(Activation what);
    void SortByColumn(int column);
    DestinationChoice Destination() const;

    // --- the run ---
    // actStartExecute: starts a run, or asks the run under way to stop; OK after it ended.
    void StartOrStop();
    void AcknowledgeRun();

    // --- command line ---
    void EvaluateCommandLine();

    // --- start-up, about and updates ---
    // The licence question of the first start, before the window shows: true when the program
    // goes on (agreed, agreed before, no licence text installed, or an unattended run), false
    // when the user declined and the program ends (kExitNotStarted), storing nothing.
    bool AskForLicence();
    // actAboutExecute: the about box, modal.
    void ShowAbout();
    // actCheckUpdateExecute: says how updates come and stores the time of the check.
    void CheckForUpdates();

  Q_SIGNALS:
    // The worker thread has ended and the run's outcome is applied.
    void runFinished();
    // The process should end at once with `exitCode`, without the closing rules (an invalid
    // command line). The program connects it to the application's exit.
    void terminateRequested(int exitCode);

  protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    // main_window.cpp
    void BuildLayout();
    void ConnectActions();
    void RestoreLayout();
    void WriteSettingsAtClose();
    void OpenDocument(const QString& name, bool reportMissing);
    QString DocumentPath(const QString& name) const;
    // The text of an installed document; empty when it is not there.
    QString DocumentText(const QString& name) const;
    // main_window_profile.cpp
    void RebuildRecentMenu();
    void ClearRecentList();
    void LoadDefaults();
    void SaveDefaults();
    // main_window_folders.cpp
    FolderChooser DestinationChooser();
    void ReloadList();
    void SetExplorerStyle(int style);
    // main_window_start_up.cpp
    // The mode the command line asks for, before it is evaluated.
    tarvelo::RunMode StartMode() const;
    // main_window_last_success.cpp
    // Shows when the current profile last ran without errors (from its run summaries); with
    // `warnWhenOverdue`, says so in the status bar when that is older than its MaxAgeDays.
    void ShowLastSuccess(bool warnWhenOverdue);
    // main_window_run.cpp
    void ConnectRun();
    void SetRunActionsEnabled(bool enabled);
    void OnRunBegan();
    void OnRunCompleted();
    void OnRunFinished();
    void ShowRunTitle(const QString& title);
    void ShowOverallPercent(int overallPercent);
    void EndCommandLineRun(int exitCode);
    // Tells the desktop how a command-line run ended, where it failed (or always, when asked).
    void NotifyDesktopOfRun();

    WindowOptions options_;
    SettingsFile settings_;
    FtpSiteTable ftpSites_;
    // Saving obscures every password anew: the sites are written only when they changed.
    bool ftpSitesChanged_ = false;
    QString settingsError_;
    Profile profile_;
    std::unique_ptr<system::ServiceManager> services_;
    FolderModel* model_ = nullptr;
    MainActions* actions_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    FolderPage* folderPage_ = nullptr;
    OptionsPage* optionsPage_ = nullptr;
    OptionPages* optionPages_ = nullptr;
    ClearFilesPage* clearFilesPage_ = nullptr;
    ServicesPage* servicesPage_ = nullptr;
    ProgressPage* progressPage_ = nullptr;
    QToolButton* btnSelectFolders_ = nullptr;
    QToolButton* btnOptions_ = nullptr;
    QToolButton* btnProgress_ = nullptr;
    QPushButton* btnStart_ = nullptr;
    QLabel* lblLastSuccess_ = nullptr;
    QuickTour* tour_ = nullptr;
    TrayIcon* tray_ = nullptr;
    WaitWindow* waitWindow_ = nullptr;
    RunController* run_ = nullptr;
    ColumnSorter sorter_;

    RunPhase phase_ = RunPhase::Idle;
    tarvelo::RunMode runMode_ = tarvelo::RunMode::Interactive;
    QString runTitle_;
    // The title shows the overall bar's percentage ("Tarvelo 37%") while archiving.
    bool titleFollowsBar_ = false;
    // Unsaved edits when the run started: the saves after each folder do not hold them all.
    int32_t changesBeforeRun_ = 0;
    int exitCode_ = kExitSuccess;
    bool shown_ = false;
    bool commandLineHandled_ = false;
    bool layoutRestored_ = false;
};

}  // namespace tarvelo::gui
