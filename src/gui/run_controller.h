// RunController: runs the run driver on a worker thread over its own copy of the profile, and
// hands the window the run's events (through Host()) and its outcome when the thread has ended.
#pragma once

#include <QObject>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "profile/command_line.h"
#include "profile/profile.h"
#include "profile/settings.h"
#include "run/run_state.h"
#include "run/run_summary.h"
#include "run/start_result.h"

class QWidget;

namespace tarvelo::run {
class DeliveryService;
class RunDriver;
}  // namespace tarvelo::run

namespace tarvelo::system {
class ServiceManager;
}

namespace tarvelo::gui {

class GuiRunHost;

class RunController : public QObject {
    Q_OBJECT
  public:
    RunController(QWidget* boxParent, system::ServiceManager* services, QObject* parent);
    ~RunController() override;

    GuiRunHost* Host() const { return host_.get(); }

    // Starts a run of a copy of `profile` on the worker thread. False when one is under way.
    bool Start(const Profile& profile, const Settings& settings, RunMode runMode);
    // The Stop command; safe at any time.
    void RequestStop();
    void RequestPriority(int priorityClass);
    // True from Start until the worker thread has ended.
    bool Busy() const { return busy_; }

    // The outcome, valid after finished(): whether the checks passed and the run started, its
    // counters and the log file written. What the run changed in the profile came through the
    // host's profile events.
    bool Started() const { return started_; }
    // Which check stopped a run that did not start (Ran when it started).
    run::StartResult Result() const { return result_; }
    const run::RunState& State() const { return state_; }
    const std::string& LogFilePath() const { return logFilePath_; }
    // What the run's summary says (its result also for a run that did not start).
    const run::RunSummary& Summary() const { return summary_; }

  Q_SIGNALS:
    void finished();

  private:
    void Work();
    void Join();

    std::unique_ptr<GuiRunHost> host_;
    system::ServiceManager* services_;
    std::unique_ptr<run::DeliveryService> delivery_;
    std::thread thread_;
    std::mutex driverMutex_;
    run::RunDriver* driver_ = nullptr;  // guarded by driverMutex_
    bool busy_ = false;

    Profile runProfile_;
    Settings settings_;
    RunMode runMode_ = RunMode::Interactive;
    bool started_ = false;
    run::StartResult result_ = run::StartResult::Ran;
    run::RunState state_;
    std::string logFilePath_;
    run::RunSummary summary_;
};

}  // namespace tarvelo::gui
