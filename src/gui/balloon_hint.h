// BalloonHint: a warning balloon inside a window that points at one of its fields, with a bold
// header, the text wrapped at 30 columns, and hides itself after a while. Input errors of
// dialogs are shown with it; the dialog stays open.
#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class QTimer;

namespace tarvelo::gui {

class BalloonHint : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kWrapColumns = 30;
    static constexpr int kShowMs = 5000;

    explicit BalloonHint(QWidget* window);

    // Shows `text` under `header` pointing at `field` (a child of the window), for kShowMs.
    void ShowAt(QWidget* field, const QString& header, const QString& text);

    QString Header() const;
    // The text as shown, line breaks included.
    QString Text() const;
    QWidget* Field() const { return field_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

  private:
    QLabel* header_;
    QLabel* text_;
    QTimer* hideTimer_;
    QPointer<QWidget> field_;
    bool pointsUp_ = true;
    int arrowX_ = 20;
};

}  // namespace tarvelo::gui
