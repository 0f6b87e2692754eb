// ServicesPage (pgServices): the system's services (lbAvailableServices), the profile's stop
// list (lbSelectedServices) and its restart sequence (lbRestartSequence), with the actions that
// edit them together. The list rules are the core's (folderlist/service_lists).
#pragma once

#include <QWidget>

#include "profile/profile.h"

class QAction;
class QListWidget;

namespace tarvelo::system {
class ServiceManager;
}

namespace tarvelo::gui {

class ServicesPage : public QWidget {
    Q_OBJECT
  public:
    ServicesPage(Profile& profile, system::ServiceManager& services, QWidget* parent);

    // Shows the profile's stop list and restart sequence (after open and new).
    void ShowProfile();
    // actRefreshServicesExecute: the services the manager lists, as far as it got.
    void RefreshServices();

    QListWidget* AvailableList() const { return available_; }
    QListWidget* StopList() const { return stopList_; }
    QListWidget* RestartList() const { return restart_; }
    QWidget* StopPanel() const { return stopPanel_; }
    QWidget* RestartPanel() const { return restartPanel_; }

    QAction* actRefreshServices;
    QAction* actAddService;
    QAction* actServicesRemove;
    QAction* actServicesRemoveAll;
    QAction* actMoveUp;
    QAction* actMoveDown;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void AddService();
    void RemoveServices();
    void RemoveAllServices();
    void Move(int step);
    void ShowLists(int stopRow, int restartRow);
    int SelectedRestartRow() const;
    void UpdateActions();

    Profile& profile_;
    system::ServiceManager& services_;
    QListWidget* available_;
    QListWidget* stopList_;
    QListWidget* restart_;
    QWidget* stopPanel_;
    QWidget* restartPanel_;
};

}  // namespace tarvelo::gui
