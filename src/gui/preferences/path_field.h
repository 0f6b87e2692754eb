// PathField: a path's edit field with its browse button ("...") beside it; the button lets the
// user choose a file or a folder that replaces the field's text.
#pragma once

#include <QString>
#include <QWidget>
#include <functional>

class QLineEdit;
class QToolButton;

namespace tarvelo::gui {

class PathField : public QWidget {
    Q_OBJECT
  public:
    // `choose` gets the field's text and returns the chosen path, or an empty one.
    using Chooser = std::function<QString(const QString& current)>;

    // `name`: the edit field's object name; the button's is the same with "btn" and "Browse".
    PathField(const QString& name, Chooser choose, QWidget* parent);

    QLineEdit* Edit() const { return edit_; }
    QToolButton* BrowseButton() const { return browse_; }
    QString Text() const;
    void SetText(const QString& text);

  private:
    QLineEdit* edit_;
    QToolButton* browse_;
};

}  // namespace tarvelo::gui
