// RunController: the run driver on a worker thread.
#include "gui/run_controller.h"

#include <QMetaObject>
#include <QWidget>

#include "delivery/curl_ftp_client.h"
#include "delivery/curl_mail_sender.h"
#include "gui/gui_run_host.h"
#include "run/delivery_service.h"
#include "run/run_driver.h"

namespace tarvelo::gui {

// Runs one archive job at a time on a worker thread and reports back to the thread this object
// lives in. Start copies its inputs into members, Work drives the run from those copies and stores
// the outcome, and a queued call then joins the thread, clears busy_ and emits finished. Only the
// driver_ pointer is shared under a mutex; the outcome members rely on that queued call for their
// ordering.
RunController::RunController(QWidget* boxParent, system::ServiceManager* services, QObject* parent)
    : QObject(parent), host_(std::make_unique<GuiRunHost>(boxParent)), services_(services) {}

RunController::~RunController() {
    RequestStop();
    Join();
}

void RunController::Join() {
    if (thread_.joinable()) {
        thread_.join();
    }
}

bool RunController::Start(const Profile& profile, const Settings& settings, RunMode runMode) {
    if (busy_) {
        return false;
    }
    Join();
    runProfile_ = profile;
    // The copy must not reach back into the window from the worker thread.
    runProfile_.CaptionChanged = nullptr;
    settings_ = settings;
    runMode_ = runMode;
    started_ = false;
    result_ = run::StartResult::Ran;
    state_ = {};
    summary_ = {};
    logFilePath_.clear();
    const ProfileOptions& o = runProfile_.Options;
    if (delivery_ == nullptr && (o.SendEMail || o.MailArchives || o.UploadToFTP)) {
        delivery_ =
            std::make_unique<run::DeliveryService>(std::make_unique<delivery::CurlFtpClient>(),
                                                   std::make_unique<delivery::CurlMailSender>());
    }
    busy_ = true;
    thread_ = std::thread([this] { Work(); });
    return true;
}

void RunController::Work() {
    run::RunEnvironment environment;
    environment.profile = &runProfile_;
    environment.settings = &settings_;
    environment.host = host_.get();
    environment.services = services_;
    environment.delivery = delivery_.get();
    environment.programVersion = TARVELO_VERSION;
    environment.runMode = runMode_;
    run::RunDriver driver(environment);
    {
        std::lock_guard<std::mutex> lock(driverMutex_);
        driver_ = &driver;
    }
    const run::StartResult result = driver.Start();
    {
        std::lock_guard<std::mutex> lock(driverMutex_);
        driver_ = nullptr;
    }
    // Read by the window's thread only after the queued call below.
    result_ = result;
    started_ = result == run::StartResult::Ran;
    state_ = driver.State();
    logFilePath_ = driver.LogFilePath();
    summary_ = driver.Summary();
    QMetaObject::invokeMethod(
        this,
        [this] {
            Join();
            busy_ = false;
            Q_EMIT finished();
        },
        Qt::QueuedConnection);
}

void RunController::RequestStop() {
    std::lock_guard<std::mutex> lock(driverMutex_);
    if (driver_ != nullptr) {
        driver_->RequestStop();
    }
}

void RunController::RequestPriority(int priorityClass) {
    host_->RequestPriority(priorityClass);
}

}  // namespace tarvelo::gui
