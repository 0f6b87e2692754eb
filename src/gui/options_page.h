// OptionsPage: pnlOptions: the category tree tvOptions, the information panel and one page per
// category (PageList). Each category starts with an empty page until its own is installed.
#pragma once

#include <QWidget>

class QLabel;
class QStackedWidget;
class QTreeWidget;

namespace tarvelo::gui {

class OptionsPage : public QWidget {
    Q_OBJECT
  public:
    // `servicesAvailable`: without a service manager the Services category is hidden.
    OptionsPage(bool servicesAvailable, QWidget* parent);

    // Shows the page of the category named `nodeText`; an unknown text changes nothing.
    bool SelectCategory(const QString& nodeText);
    QString CurrentCategory() const;
    QString InfoText() const;
    QWidget* Page(const QString& nodeText) const;
    // Puts `page` in the place of the category named `nodeText`, under the category's page name.
    void InstallPage(const QString& nodeText, QWidget* page);
    // Puts `content` on the page of the category named `nodeText`.
    void Place(const QString& nodeText, QWidget* content);
    void FocusTree();

  private:
    void ApplyNode(const QString& text);
    void FitStackToCurrentPage();

    QTreeWidget* tree_;
    QLabel* info_;
    QStackedWidget* pages_;
};

}  // namespace tarvelo::gui
