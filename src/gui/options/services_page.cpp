// ServicesPage: the available services, the stop list and the restart sequence.
#include "gui/options/services_page.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <string>
#include <vector>

#include "folderlist/service_lists.h"
#include "system/service_manager.h"

namespace tarvelo::gui {

namespace {

QAction* MakeAction(QWidget* owner, const char* name, const QString& text, const QString& tip) {
    auto* action = new QAction(text, owner);
    action->setObjectName(QString::fromLatin1(name));
    action->setStatusTip(tip);
    owner->addAction(action);
    return action;
}

// A panel: a caption over its list with the buttons of its actions below.
QWidget* Panel(QWidget* parent, const char* name, const QString& caption, QListWidget* list,
               std::initializer_list<QAction*> actions) {
    auto* panel = new QWidget(parent);
    panel->setObjectName(QString::fromLatin1(name));
    auto* label = new QLabel(caption, panel);
    label->setBuddy(list);
    auto* buttons = new QHBoxLayout();
    for (QAction* action : actions) {
        auto* button = new QToolButton(panel);
        button->setObjectName(QStringLiteral("btn") + action->objectName().mid(3));
        button->setDefaultAction(action);
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(label);
    layout->addWidget(list, 1);
    layout->addLayout(buttons);
    return panel;
}

QStringList ToQt(const std::vector<std::string>& names) {
    QStringList list;
    for (const std::string& name : names) {
        list << QString::fromStdString(name);
    }
    return list;
}

}  // namespace

ServicesPage::ServicesPage(Profile& profile, system::ServiceManager& services, QWidget* parent)
    : QWidget(parent),
      profile_(profile),
      services_(services),
      available_(new QListWidget(this)),
      stopList_(new QListWidget(this)),
      restart_(new QListWidget(this)) {
    setObjectName(QStringLiteral("ServicesPage"));
    available_->setObjectName(QStringLiteral("lbAvailableServices"));
    stopList_->setObjectName(QStringLiteral("lbSelectedServices"));
    stopList_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    restart_->setObjectName(QStringLiteral("lbRestartSequence"));

    actRefreshServices = MakeAction(this, "actRefreshServices", QStringLiteral("&Refresh"),
                                    QStringLiteral("List the system's services again"));
    actAddService = MakeAction(this, "actAddService", QStringLiteral("&Add"),
                               QStringLiteral("Stop the selected service before archiving"));
    actServicesRemove = MakeAction(this, "actServicesRemove", QStringLiteral("Re&move"),
                                   QStringLiteral("Do not stop the selected services"));
    actServicesRemoveAll = MakeAction(this, "actServicesRemoveAll", QStringLiteral("Remove a&ll"),
                                      QStringLiteral("Stop no service"));
    actMoveUp = MakeAction(this, "actMoveUp", QStringLiteral("Move &up"),
                           QStringLiteral("Start the selected service earlier"));
    actMoveDown = MakeAction(this, "actMoveDown", QStringLiteral("Move &down"),
                             QStringLiteral("Start the selected service later"));

    QWidget* availablePanel =
        Panel(this, "pnlAvailableServices", QStringLiteral("A&vailable services:"), available_,
              {actAddService, actRefreshServices});
    stopPanel_ = Panel(this, "pnlSelectedServices", QStringLiteral("&Stop before archiving:"),
                       stopList_, {actServicesRemove, actServicesRemoveAll});
    restartPanel_ = Panel(this, "pnlRestartServices", QStringLiteral("Restart &in this order:"),
                          restart_, {actMoveUp, actMoveDown});
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(availablePanel, 1);
    layout->addWidget(stopPanel_);
    layout->addWidget(restartPanel_);

    connect(actRefreshServices, &QAction::triggered, this, &ServicesPage::RefreshServices);
    connect(actAddService, &QAction::triggered, this, &ServicesPage::AddService);
    connect(available_, &QListWidget::itemDoubleClicked, this, &ServicesPage::AddService);
    connect(actServicesRemove, &QAction::triggered, this, &ServicesPage::RemoveServices);
    connect(stopList_, &QListWidget::itemDoubleClicked, this, &ServicesPage::RemoveServices);
    connect(actServicesRemoveAll, &QAction::triggered, this, &ServicesPage::RemoveAllServices);
    connect(actMoveUp, &QAction::triggered, this, [this] { Move(-1); });
    connect(actMoveDown, &QAction::triggered, this, [this] { Move(+1); });
    for (QListWidget* list : {available_, stopList_, restart_}) {
        connect(list, &QListWidget::itemSelectionChanged, this, &ServicesPage::UpdateActions);
    }
    ShowProfile();
}

void ServicesPage::RefreshServices() {
    std::vector<std::string> names;
    // A failure leaves what was listed before it.
    services_.ServiceGetList(names);
    available_->clear();
    available_->addItems(ToQt(names));
    UpdateActions();
}

void ServicesPage::ShowProfile() {
    ShowLists(-1, -1);
}

void ServicesPage::ShowLists(int stopRow, int restartRow) {
    stopList_->clear();
    stopList_->addItems(ToQt(profile_.StopServices));
    restart_->clear();
    restart_->addItems(ToQt(profile_.RestartServices));
    if (stopRow >= 0) {
        stopList_->setCurrentRow(stopRow);
    }
    if (restartRow >= 0) {
        restart_->setCurrentRow(restartRow);
    }
    UpdateActions();
}

void ServicesPage::UpdateActions() {
    actAddService->setEnabled(available_->currentItem() != nullptr &&
                              available_->currentItem()->isSelected());
    actServicesRemove->setEnabled(!stopList_->selectedItems().isEmpty());
    actServicesRemoveAll->setEnabled(stopList_->count() > 0 || restart_->count() > 0);
    const int row = SelectedRestartRow();
    actMoveUp->setEnabled(CanMoveServiceUp(profile_, row));
    actMoveDown->setEnabled(CanMoveServiceDown(profile_, row));
}

int ServicesPage::SelectedRestartRow() const {
    QListWidgetItem* item = restart_->currentItem();
    return item != nullptr && item->isSelected() ? restart_->currentRow() : -1;
}

void ServicesPage::AddService() {
    QListWidgetItem* item = available_->currentItem();
    if (item == nullptr || !item->isSelected()) {
        return;
    }
    if (tarvelo::AddService(profile_, item->text().toStdString())) {
        ShowLists(static_cast<int>(profile_.StopServices.size()) - 1, -1);
    }
}

void ServicesPage::RemoveServices() {
    std::vector<size_t> selected;
    for (QListWidgetItem* item : stopList_->selectedItems()) {
        selected.push_back(static_cast<size_t>(stopList_->row(item)));
    }
    const std::vector<size_t> removed = tarvelo::RemoveServices(profile_, selected);
    if (!removed.empty()) {
        ShowLists(RowAfterRemoval(removed, profile_.StopServices.size()), -1);
    }
}

void ServicesPage::RemoveAllServices() {
    tarvelo::RemoveAllServices(profile_);
    ShowLists(-1, -1);
}

void ServicesPage::Move(int step) {
    const int row = SelectedRestartRow();
    const int now = step < 0 ? MoveServiceUp(profile_, row) : MoveServiceDown(profile_, row);
    if (now >= 0) {
        ShowLists(-1, now);
    }
}

void ServicesPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The stop list and the restart sequence a third of the page each, fraction dropped.
    const int third = width() / 3;
    stopPanel_->setFixedWidth(third);
    restartPanel_->setFixedWidth(third);
}

}  // namespace tarvelo::gui
