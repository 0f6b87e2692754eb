// CountdownBox and the self-closing boxes made of it.
#include "gui/countdown_box.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QTimer>

#include "run/run_host.h"
#include "util/text_format.h"

namespace tarvelo::gui {

namespace {

// Message boxes that answer themselves, and a watcher that closes other modal dialogs. A
// CountdownBox starts its timer when shown; Tick lowers secondsLeft_ and at zero clicks the
// default button, so exec() returns as if the user had pressed it, while eventFilter stops the
// count on input. ModalCountdown does the same from outside, through the dialog's title and
// reject(). The Show and Ask helpers take their time from BoxSeconds, which testSeconds overrides
// when above zero.
int testSeconds = 0;

QString Wrapped(const QString& text) {
    return QString::fromStdString(util::WrapAtColumn(text.toStdString(), 80));
}

}  // namespace

void SetBoxSecondsForTesting(int seconds) {
    testSeconds = seconds;
}

// One override serves every timeout: with 1 set, a 10-second warning and a 60-second question both
// close after a second. Zero or less keeps the standard value.
int BoxSeconds(int standard) {
    return testSeconds > 0 ? testSeconds : standard;
}

CountdownBox::CountdownBox(QMessageBox::Icon icon, const QString& title, const QString& text,
                           QMessageBox::StandardButtons buttons,
                           QMessageBox::StandardButton defaultButton, int seconds, QWidget* parent)
    : QMessageBox(icon, title, QString(), buttons, parent),
      text_(text),
      timer_(new QTimer(this)),
      secondsLeft_(seconds),
      default_(defaultButton) {
    setDefaultButton(defaultButton);
    // Escape may differ from the timeout: with a Cancel button it cancels, while the timeout
    // presses the default. Without one, Escape gives the default answer.
    setEscapeButton(buttons.testFlag(QMessageBox::Cancel) ? QMessageBox::Cancel : defaultButton);
    timer_->setInterval(1000);
    connect(timer_, &QTimer::timeout, this, &CountdownBox::Tick);
    UpdateText();
}

QString CountdownBox::CountdownLine(int seconds) {
    return QStringLiteral("This dialog is closing in %1 %2.")
        .arg(seconds)
        .arg(seconds == 1 ? QStringLiteral("second") : QStringLiteral("seconds"));
}

bool CountdownBox::CountingDown() const {
    return timer_->isActive();
}

void CountdownBox::showEvent(QShowEvent* event) {
    QMessageBox::showEvent(event);
    // StopCountdown leaves secondsLeft_ at 0, so a box shown again after the user stopped it does
    // not start counting anew. The filter goes on the children too because a click on a button is
    // delivered to that button, not to the box.
    if (!timer_->isActive() && secondsLeft_ > 0) {
        // Keys and clicks anywhere in the box stop the countdown.
        installEventFilter(this);
        for (QWidget* child : findChildren<QWidget*>()) {
            child->installEventFilter(this);
        }
        timer_->start();
    }
}

bool CountdownBox::eventFilter(QObject* watched, QEvent* event) {
    if (timer_->isActive() && event->type() == QEvent::KeyPress) {
        StopCountdown();
        UpdateText();
    } else if (timer_->isActive() && event->type() == QEvent::MouseButtonPress) {
        // Dropping the countdown line resizes the box and moves its buttons: done at once, the
        // release would land beside the button just pressed and the click would be lost. The
        // text changes once the click is over.
        StopCountdown();
        textPending_ = true;
    } else if (textPending_ && event->type() == QEvent::MouseButtonRelease) {
        textPending_ = false;
        // The filter sees the release before the button does. The zero timer waits for the event
        // loop, when the click has been handled, and is dropped if the box is gone by then.
        QTimer::singleShot(0, this, [this] { UpdateText(); });
    }
    // The input is passed on, so the key or click that stops the countdown still has its normal
    // effect.
    return QMessageBox::eventFilter(watched, event);
}

// With 3 seconds the constructor already shows 3, the ticks show 2 and 1, and the third tick
// closes the box.
void CountdownBox::Tick() {
    --secondsLeft_;
    if (secondsLeft_ <= 0) {
        timer_->stop();
        if (QAbstractButton* b = button(default_)) {
            b->click();
        } else {
            done(default_);
        }
        return;
    }
    UpdateText();
}

// Zeroing secondsLeft_ is what makes UpdateText drop the countdown line; stopping the timer alone
// would leave it there.
void CountdownBox::StopCountdown() {
    timer_->stop();
    secondsLeft_ = 0;
}

void CountdownBox::UpdateText() {
    setText(secondsLeft_ > 0 ? text_ + QStringLiteral("\n\n") + CountdownLine(secondsLeft_)
                             : text_);
}

ModalCountdown::ModalCountdown(int seconds, QObject* parent)
    : QObject(parent), timer_(new QTimer(this)), secondsLeft_(seconds) {
    timer_->setInterval(1000);
    connect(timer_, &QTimer::timeout, this, &ModalCountdown::Tick);
    timer_->start();
}

ModalCountdown::~ModalCountdown() {
    if (dialog_ != nullptr) {
        dialog_->setWindowTitle(title_);
    }
}

// Ticks without a suitable dialog use up no time. The tick that finds one counts already, so with
// 10 seconds the title first shows 9.
void ModalCountdown::Tick() {
    if (dialog_ == nullptr) {
        auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (modal == nullptr || qobject_cast<CountdownBox*>(modal) != nullptr) {
            return;  // not open yet, or a box with a countdown of its own
        }
        dialog_ = modal;
        title_ = modal->windowTitle();
    }
    --secondsLeft_;
    if (secondsLeft_ <= 0) {
        timer_->stop();
        // The title is restored before reject(), so code reacting to the closing sees the dialog's
        // own title.
        dialog_->setWindowTitle(title_);
        dialog_->reject();
        return;
    }
    dialog_->setWindowTitle(title_ + QStringLiteral(" - ") +
                            CountdownBox::CountdownLine(secondsLeft_));
}

void ShowWarning(QWidget* parent, const QString& message) {
    CountdownBox box(QMessageBox::Warning, QStringLiteral("Warning"), Wrapped(message),
                     QMessageBox::Ok, QMessageBox::Ok, BoxSeconds(run::kBoxTimeoutSeconds), parent);
    box.exec();
}

void ShowError(QWidget* parent, const QString& message) {
    CountdownBox box(QMessageBox::Critical, QStringLiteral("Error"), Wrapped(message),
                     QMessageBox::Ok, QMessageBox::Ok, BoxSeconds(run::kBoxTimeoutSeconds), parent);
    box.exec();
}

// Unanswered or escaped, the box gives its default, so the result is then defaultYes.
bool AskYesNo(QWidget* parent, const QString& question, bool defaultYes) {
    CountdownBox box(QMessageBox::Question, QStringLiteral("Confirm"), Wrapped(question),
                     QMessageBox::Yes | QMessageBox::No,
                     defaultYes ? QMessageBox::Yes : QMessageBox::No,
                     BoxSeconds(run::kQuestionTimeoutSeconds), parent);
    return box.exec() == QMessageBox::Yes;
}

// A timeout answers No, so the profile is not saved, whereas Escape answers Cancel; callers must
// tell the two apart.
QMessageBox::StandardButton AskSaveChanges(QWidget* parent) {
    CountdownBox box(QMessageBox::Question, QStringLiteral("Confirm"),
                     QStringLiteral("Profile has changed. Save it now?"),
                     QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::No,
                     BoxSeconds(run::kBoxTimeoutSeconds), parent);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

}  // namespace tarvelo::gui
