// ProgressPage: labels, bars, priority slider and the coloured run log.
#include "gui/progress_page.h"

#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSlider>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

namespace tarvelo::gui {

namespace {

// Shows a run's state as texts, progress bars and a coloured log, and lets the user pick a CPU
// priority. Callers push values in through the Show methods and AppendLog, and the page sends back
// only priorityChosen, when the slider is moved. ResetForRun clears the labels and bars but leaves
// the log, which ClearLog empties separately. The status line has two writers, ShowStatus and
// ShowCurrentFile, and the later call wins.
QLabel* ValueLabel(const char* name, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    // The text's width is ignored in the layout, so a long path is cut off instead of widening the
    // window.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

QProgressBar* Bar(const char* name, QWidget* parent) {
    auto* bar = new QProgressBar(parent);
    bar->setObjectName(QString::fromLatin1(name));
    // Values are percentages; QProgressBar ignores a setValue outside this range and keeps its
    // last value.
    bar->setRange(0, 100);
    bar->setValue(0);
    return bar;
}

}  // namespace

// The cases match the slider's range of 0 to 3; another number gives an empty text. A new class
// needs a case here, a wider slider range and a wider test in ShowPriority.
QString PriorityDescription(int priorityClass) {
    switch (priorityClass) {
        case 0:
            return QStringLiteral("Idle priority");
        case 1:
            return QStringLiteral("Normal priority");
        case 2:
            return QStringLiteral("High priority");
        case 3:
            return QStringLiteral("Real-time priority");
        default:
            return {};
    }
}

ProgressPage::ProgressPage(QWidget* parent)
    : QWidget(parent),
      folder_(ValueLabel("lFolder", this)),
      archive_(ValueLabel("lArchive", this)),
      status_(ValueLabel("lStatus", this)),
      counter_(ValueLabel("lProgress", this)),
      archiveBar_(Bar("pbArchive", this)),
      allBar_(Bar("pbAll", this)),
      sideBar_(Bar("pbFTP", this)),
      sideLabel_(new QLabel(QStringLiteral("Verification progress"), this)),
      priority_(new QSlider(Qt::Horizontal, this)),
      priorityText_(new QLabel(this)),
      log_(new QTextEdit(this)) {
    setObjectName(QStringLiteral("pnlProgress"));
    sideLabel_->setObjectName(QStringLiteral("lFTPProgress"));
    priority_->setObjectName(QStringLiteral("tbPriority"));
    priority_->setRange(0, 3);
    // The default page step of 10 is larger than the whole range, so a click beside the handle
    // would jump from one end to the other.
    priority_->setPageStep(1);
    priority_->setTickPosition(QSlider::TicksBelow);
    priority_->setFixedWidth(120);
    priorityText_->setObjectName(QStringLiteral("lPriorityDescription"));
    log_->setObjectName(QStringLiteral("mmLog"));
    log_->setReadOnly(true);
    // Each log entry stays on one line and long ones scroll sideways, which keeps columns in the
    // fixed-width font aligned.
    log_->setLineWrapMode(QTextEdit::NoWrap);
    log_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));

    auto* form = new QFormLayout();
    form->addRow(QStringLiteral("Folder:"), folder_);
    form->addRow(QStringLiteral("Archive:"), archive_);
    form->addRow(QStringLiteral("Status:"), status_);
    form->addRow(QStringLiteral("Folder number:"), counter_);
    form->addRow(QStringLiteral("Current archive:"), archiveBar_);
    form->addRow(QStringLiteral("All folders:"), allBar_);
    form->addRow(sideLabel_, sideBar_);

    auto* priorityBox = new QVBoxLayout();
    priorityBox->addWidget(new QLabel(QStringLiteral("CPU priority:"), this));
    priorityBox->addWidget(priority_);
    priorityBox->addWidget(priorityText_);
    priorityBox->addStretch(1);

    auto* top = new QHBoxLayout();
    top->addLayout(form, 1);
    top->addSpacing(12);
    top->addLayout(priorityBox);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(top);
    layout->addWidget(log_, 1);

    // Runs for a change by mouse or keyboard, and while dragging for each new value. ShowPriority
    // blocks it, so priorityChosen is not sent for values set through that method.
    connect(priority_, &QSlider::valueChanged, this, [this](int value) {
        priorityText_->setText(PriorityDescription(value));
        Q_EMIT priorityChosen(value);
    });
}

void ProgressPage::ResetForRun() {
    folder_->clear();
    archive_->clear();
    status_->clear();
    counter_->clear();
    archiveBar_->setValue(0);
    allBar_->setValue(0);
    sideBar_->setValue(0);
    // ShowSideProgress may have replaced this caption in the last run, so the constructor's text
    // is restored.
    sideLabel_->setText(QStringLiteral("Verification progress"));
}

void ProgressPage::ClearLog() {
    log_->clear();
}

// Adds the text as a new line at the end, in the colours of its kind; any other kind than the two
// below keeps the widget's normal colours. The view then scrolls to the bottom.
void ProgressPage::AppendLog(const QString& text, run::LogColour colour) {
    QTextCharFormat format;
    if (colour == run::LogColour::WhiteOnBlue) {
        format.setForeground(Qt::white);
        format.setBackground(QColor(0, 0, 255));
    } else if (colour == run::LogColour::WhiteOnRed) {
        format.setForeground(Qt::white);
        format.setBackground(QColor(255, 0, 0));
    }
    // A cursor of its own is used, so text the user has selected is not overwritten by the
    // insertion. The read-only flag stops the user's typing, not edits to the document.
    QTextCursor cursor(log_->document());
    cursor.movePosition(QTextCursor::End);
    // An empty document already holds one empty block, which takes the first line; a new block
    // there would leave a blank line at the top.
    if (!log_->document()->isEmpty()) {
        // Default formats are given so that the new line does not inherit the colours of a
        // highlighted line before it.
        cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
    }
    cursor.insertText(text, format);
    // Bring the new line into view.
    log_->verticalScrollBar()->setValue(log_->verticalScrollBar()->maximum());
}

QString ProgressPage::LogText() const {
    return log_->toPlainText();
}

// Returns text colour first, then background, for a line counted from 0. A number outside the log
// or an empty line gives two invalid colours.
QPair<QColor, QColor> ProgressPage::LineColours(int line) const {
    const QTextBlock block = log_->document()->findBlockByNumber(line);
    if (!block.isValid() || block.begin().atEnd()) {
        return {};
    }
    // The first fragment can stand for the whole line because AppendLog writes a text in a single
    // format.
    const QTextCharFormat format = block.begin().fragment().charFormat();
    return {format.foreground().color(), format.background().color()};
}

void ProgressPage::ShowFolder(const QString& folder, const QString& archive) {
    folder_->setText(folder);
    archive_->setText(archive);
}

void ProgressPage::ShowStatus(const QString& status) {
    status_->setText(status);
}

void ProgressPage::ShowCurrentFile(const QString& file) {
    // The run's own status text comes at most once a second, so a short archive would leave the
    // line blank; the throttled file events keep it current in between.
    if (!file.isEmpty()) {
        status_->setText(QStringLiteral("Archiving ") + file);
    }
}

void ProgressPage::ShowCounter(const QString& counter) {
    counter_->setText(counter);
}

// A negative percentage means no news for that bar: (-1, 40) moves the overall bar to 40 and
// leaves the archive bar where it is.
void ProgressPage::ShowArchiveProgress(int archivePercent, int overallPercent) {
    if (archivePercent >= 0) {
        archiveBar_->setValue(archivePercent);
    }
    if (overallPercent >= 0) {
        allBar_->setValue(overallPercent);
    }
}

// An empty label keeps the present caption, so a caller can name the activity once and then send
// only percentages.
void ProgressPage::ShowSideProgress(int percent, const QString& label) {
    sideBar_->setValue(percent);
    if (!label.isEmpty()) {
        sideLabel_->setText(label);
    }
}

// Shows a priority that was set elsewhere; a number outside 0 to 3 changes nothing.
void ProgressPage::ShowPriority(int priorityClass) {
    if (priorityClass < 0 || priorityClass > 3) {
        return;
    }
    // Without the blocker, setting the slider would emit priorityChosen as if the user had moved
    // it. As the blocked handler also writes the description, the text is set by hand below.
    const QSignalBlocker block(priority_);
    priority_->setValue(priorityClass);
    priorityText_->setText(PriorityDescription(priorityClass));
}

int ProgressPage::ArchivePercent() const {
    return archiveBar_->value();
}

int ProgressPage::OverallPercent() const {
    return allBar_->value();
}

QString ProgressPage::StatusText() const {
    return status_->text();
}

}  // namespace tarvelo::gui
