// The run's service phases: stop the listed services before archiving, restart them after.
#include "run/service_phases.h"

#include <algorithm>

namespace tarvelo::run {

namespace {

bool SameNameIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

// The entry of `list` equal to `name` without regard to case, or nullptr.
const std::string* FindIgnoringCase(const std::vector<std::string>& list, const std::string& name) {
    auto it = std::find_if(list.begin(), list.end(), [&](const std::string& item) {
        return SameNameIgnoringCase(item, name);
    });
    return it == list.end() ? nullptr : &*it;
}

// Without a reachable service manager nothing can be stopped; say so once instead of
// reporting every service as "already stopped". The files those services hold open are then
// archived while in use: not the backup the profile asks for, so it is an error of the run.
bool ReportUnavailable(system::ServiceManager& services, const std::vector<std::string>& list,
                       RunLog& log, int& errorCount) {
    if (list.empty() || services.Available()) {
        return false;
    }
    const std::string reason = services.UnavailableReason();
    log.Plain();
    log.LogLine("[Error] Service control is not available here, services were not stopped" +
                (reason.empty() ? std::string() : ": " + reason));
    ++errorCount;
    return true;
}

}  // namespace

void StopServicesPhase(system::ServiceManager& services, const std::vector<std::string>& stopList,
                       RunLog& log, RunHost& host, std::vector<std::string>& stoppedServices,
                       int& errorCount) {
    stoppedServices.clear();
    if (ReportUnavailable(services, stopList, log, errorCount)) {
        return;
    }
    bool emptyLineWritten = false;
    for (const std::string& displayName : stopList) {
        const std::string key = services.ServiceNameFromDisplayName(displayName);
        if (!key.empty() && services.ServiceIsRunning(key)) {
            stoppedServices.push_back(displayName);
            continue;
        }
        if (!emptyLineWritten) {
            log.Plain();
            emptyLineWritten = true;
        }
        if (key.empty()) {
            // A name service control does not know cannot be stopped either.
            log.LogLine("[Error] Service \"" + displayName + "\" not found, it was not stopped");
            ++errorCount;
        } else {
            log.LogLine("[Warning] Service \"" + displayName + "\" is already stopped");
        }
        host.Pump();
    }
    host.SetStopEnabled(false);
    for (const std::string& displayName : stoppedServices) {
        if (!emptyLineWritten) {
            log.Plain();
            emptyLineWritten = true;
        }
        log.LogLine("Stopping service \"" + displayName + "\"");
        const std::string key = services.ServiceNameFromDisplayName(displayName);
        if (!key.empty() && services.StopServiceAndWait(key)) {
            log.LogLine("Stopped service \"" + displayName + "\"");
        } else {
            log.LogLine("[Error] Unable to stop service \"" + displayName + "\"");
            ++errorCount;
        }
        host.Pump();
    }
    host.SetStopEnabled(true);
}

void RestartServicesPhase(system::ServiceManager& services,
                          const std::vector<std::string>& restartSequence,
                          const std::vector<std::string>& stoppedServices, RunLog& log,
                          RunHost& host, int& errorCount) {
    host.SetStopEnabled(false);
    bool emptyLineWritten = false;
    for (const std::string& displayName : restartSequence) {
        // The name as it was found when stopping resolves to the service for sure.
        const std::string* stoppedName = FindIgnoringCase(stoppedServices, displayName);
        if (stoppedName == nullptr) {
            continue;
        }
        if (!emptyLineWritten) {
            log.Plain();
            emptyLineWritten = true;
        }
        log.LogLine("Starting service \"" + displayName + "\"");
        const std::string key = services.ServiceNameFromDisplayName(*stoppedName);
        if (!key.empty() && services.StartServiceAndWait(key)) {
            log.LogLine("Started service \"" + displayName + "\"");
        } else {
            log.LogLine("[Error] Unable to start service \"" + displayName + "\"");
            ++errorCount;
        }
        host.Pump();
    }
    host.SetStopEnabled(true);
}

}  // namespace tarvelo::run
