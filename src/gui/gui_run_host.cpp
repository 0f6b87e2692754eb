// GuiRunHost: queued signals to the window's thread; boxes that block the run's thread.
#include "gui/gui_run_host.h"

#include <QMetaObject>
#include <QThread>
#include <QWidget>

#include "gui/countdown_box.h"
#include "run/profile_changes.h"

namespace tarvelo::gui {

namespace {

// Carries a run's events from its worker thread to the window. Plain display events are emitted as
// signals and do not wait. Changes to the profile go through OnWindowThread, which runs them on
// the window's thread and blocks the caller until they are done, so profile_ and the unsaved flags
// need no lock. Message boxes block in the same way. In the other direction, a priority request
// waits in an atomic until the run calls Pump.
QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

}  // namespace

GuiRunHost::GuiRunHost(QWidget* boxParent) : boxParent_(boxParent) {}

// The wait lets the callers' lambdas capture locals by reference. A blocking queued call to the
// caller's own thread would deadlock, hence the direct call there; from another thread, the
// window's event loop must be running or the caller waits on.
template <typename Work>
void GuiRunHost::OnWindowThread(Work&& work) {
    QMetaObject::invokeMethod(
        this, std::forward<Work>(work),
        QThread::currentThread() == thread() ? Qt::DirectConnection : Qt::BlockingQueuedConnection);
}

// Both flags start again, so LeftUnsavedChanges speaks of what happened since this call.
void GuiRunHost::SetProfile(Profile* profile) {
    profile_ = profile;
    unsavedEntries_ = false;
    unsavedOptions_ = false;
}

void GuiRunHost::ArchiveNameCleaned(size_t row, const std::string& archiveName) {
    OnWindowThread([this, row, &archiveName] {
        // Tested inside the queued work because profile_ belongs to the window's thread; with no
        // profile the change is dropped here.
        if (profile_ == nullptr) {
            return;
        }
        run::ApplyArchiveNameCleaned(*profile_, row, archiveName);
        unsavedEntries_ = true;
        Q_EMIT rowChanged(static_cast<int>(row));
    });
}

void GuiRunHost::OptionAdjusted(run::AdjustedOption option, bool value) {
    OnWindowThread([this, option, value] {
        if (profile_ == nullptr) {
            return;
        }
        run::ApplyOptionAdjusted(*profile_, option, value);
        // The save after each folder writes the entries only.
        unsavedOptions_ = true;
    });
}

void GuiRunHost::RunStarted() {
    OnWindowThread([this] {
        if (profile_ != nullptr) {
            run::ApplyRunStarted(*profile_);
        }
    });
}

// Returns the save's error text, empty on success and also when there is no profile. The run does
// not go on until the save has been tried.
std::string GuiRunHost::EntryFinished(const run::EntryResult& result) {
    std::string error;
    OnWindowThread([this, &result, &error] {
        if (profile_ == nullptr) {
            return;
        }
        run::ApplyEntryResult(*profile_, result);
        Q_EMIT rowChanged(static_cast<int>(result.row));
        error = run::SaveEntriesAfterEntry(*profile_);
        // An untitled profile has no file to save into; a titled one holds the entries now.
        unsavedEntries_ = profile_->IsUntitled() || !error.empty();
    });
    return error;
}

// Emitted on the calling thread; an automatic connection queues it to a receiver on another one.
// QString and int can be queued without registering a type, hence the cast of the colour.
void GuiRunHost::LogAppended(const run::LogEntry& line) {
    Q_EMIT logLine(Q(line.text), static_cast<int>(line.colour));
}

void GuiRunHost::LogCleared() {
    Q_EMIT logCleared();
}

// A box must be shown by the window's thread; the run waits for the answer, as it waited for
// the modal box in the window before.
void GuiRunHost::ShowWarning(const std::string& message) {
    const QString text = Q(message);
    QMetaObject::invokeMethod(
        this, [this, text] { gui::ShowWarning(boxParent_, text); },
        QThread::currentThread() == thread() ? Qt::DirectConnection : Qt::BlockingQueuedConnection);
}

void GuiRunHost::ShowError(const std::string& message) {
    const QString text = Q(message);
    QMetaObject::invokeMethod(
        this, [this, text] { gui::ShowError(boxParent_, text); },
        QThread::currentThread() == thread() ? Qt::DirectConnection : Qt::BlockingQueuedConnection);
}

bool GuiRunHost::AskYesNo(const std::string& question, bool defaultYes) {
    const QString text = Q(question);
    // Holds the default so that the result is defined even if the call could not be made.
    // Capturing it by reference works because both connection types return after the box has
    // closed.
    bool answer = defaultYes;
    QMetaObject::invokeMethod(
        this, [&] { answer = gui::AskYesNo(boxParent_, text, defaultYes); },
        QThread::currentThread() == thread() ? Qt::DirectConnection : Qt::BlockingQueuedConnection);
    return answer;
}

void GuiRunHost::SetTitle(const std::string& title) {
    Q_EMIT titleChanged(Q(title));
}

void GuiRunHost::ShowFolder(const std::string& folder, const std::string& archive) {
    Q_EMIT folderShown(Q(folder), Q(archive));
}

void GuiRunHost::ShowStatus(const std::string& status) {
    Q_EMIT statusShown(Q(status));
}

void GuiRunHost::ShowCounter(const std::string& counter) {
    Q_EMIT counterShown(Q(counter));
}

// Per-file events come throttled by the run already.
void GuiRunHost::ShowCurrentFile(const std::string& file) {
    Q_EMIT currentFileShown(Q(file));
}

void GuiRunHost::ShowArchiveProgress(int archivePercent, int overallPercent) {
    Q_EMIT archiveProgress(archivePercent, overallPercent);
}

void GuiRunHost::ShowSideProgress(int percent, const std::string& label) {
    Q_EMIT sideProgress(percent, Q(label));
}

void GuiRunHost::ShowPriority(platform::PriorityClass priority) {
    Q_EMIT priorityShown(static_cast<int>(priority));
}

void GuiRunHost::SetStopEnabled(bool enabled) {
    Q_EMIT stopEnabled(enabled);
}

void GuiRunHost::ShowWaitWindow(bool visible) {
    Q_EMIT waitWindowShown(visible);
}

void GuiRunHost::UpdateWaitWindow(const std::string& text, int percent) {
    Q_EMIT waitWindowUpdated(Q(text), percent);
}

void GuiRunHost::PlaySound(const std::string& waveFile) {
    Q_EMIT soundRequested(Q(waveFile));
}

// The profile is updated before completed is emitted, so a receiver of that signal finds the final
// state.
void GuiRunHost::RunCompleted() {
    OnWindowThread([this] {
        if (profile_ != nullptr) {
            run::ApplyRunCompleted(*profile_);
        }
    });
    Q_EMIT completed();
}

void GuiRunHost::Pump() {
    // The slider's choice takes effect on the run's own thread.
    const int wanted = requestedPriority_.exchange(-1);
    if (wanted >= 0 && wanted <= 3) {
        // Only this thread (the run's) changes: the window's thread keeps its priority.
        const platform::ThreadId self = platform::CurrentThreadId();
        platform::SetThreadPriority(self, static_cast<platform::PriorityClass>(wanted));
        // Reports the priority read back from the thread, not the one asked for, as the system may
        // not grant it.
        Q_EMIT priorityShown(static_cast<int>(platform::GetThreadPriority(self)));
    }
}

}  // namespace tarvelo::gui
