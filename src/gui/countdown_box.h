// CountdownBox: a message box that presses its default button by itself when its time runs out,
// showing the seconds left; a key or a click stops the countdown. ShowWarning, ShowError,
// AskYesNo and the save question are made of it.
#pragma once

#include <QMessageBox>
#include <QPointer>
#include <QString>

class QDialog;
class QTimer;

namespace tarvelo::gui {

class CountdownBox : public QMessageBox {
    Q_OBJECT
  public:
    CountdownBox(QMessageBox::Icon icon, const QString& title, const QString& text,
                 QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton,
                 int seconds, QWidget* parent);

    int SecondsLeft() const { return secondsLeft_; }
    bool CountingDown() const;
    // The line under the text: "This dialog is closing in 3 seconds."
    static QString CountdownLine(int seconds);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void Tick();
    void StopCountdown();
    void UpdateText();

    QString text_;
    QTimer* timer_;
    int secondsLeft_;
    QMessageBox::StandardButton default_;
    // A click stopped the countdown; its line goes when the button is released.
    bool textPending_ = false;
};

// While it lives, closes (rejects) the modal dialog that opens meanwhile after `seconds`,
// counting down in the dialog's title: an unattended run shows no dialog that could wait for
// ever. Boxes that count down themselves are left to their own countdown.
class ModalCountdown : public QObject {
    Q_OBJECT
  public:
    ModalCountdown(int seconds, QObject* parent);
    ~ModalCountdown() override;

  private:
    void Tick();

    QTimer* timer_;
    int secondsLeft_;
    QPointer<QDialog> dialog_;
    QString title_;
};

// The box timeouts, in seconds; tests shorten them (0 keeps the standard ones).
void SetBoxSecondsForTesting(int seconds);
int BoxSeconds(int standard);

// Warning and error: OK only, close after 10 seconds. The text is wrapped at 80 columns.
void ShowWarning(QWidget* parent, const QString& message);
void ShowError(QWidget* parent, const QString& message);
// A Yes/No question that answers itself with its default after 60 seconds.
bool AskYesNo(QWidget* parent, const QString& question, bool defaultYes);
// "Profile has changed. Save it now?": Yes, No (default) or Cancel, closing after 10 seconds.
QMessageBox::StandardButton AskSaveChanges(QWidget* parent);

}  // namespace tarvelo::gui
