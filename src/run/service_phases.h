// The run's service phases: stop the listed services before archiving, restart them after.
#pragma once

#include <string>
#include <vector>

#include "run/run_host.h"
#include "run/run_log.h"
#include "system/service_manager.h"

namespace tarvelo::run {

// Stops every running service of `stopList` (display names, in order) and records it in
// `stoppedServices`; services already stopped are only reported. Failures add to errorCount.
void StopServicesPhase(system::ServiceManager& services, const std::vector<std::string>& stopList,
                       RunLog& log, RunHost& host, std::vector<std::string>& stoppedServices,
                       int& errorCount);

// Starts, in the order of `restartSequence`, the services that this run stopped (names compared
// without regard to case). Failures add to errorCount.
void RestartServicesPhase(system::ServiceManager& services,
                          const std::vector<std::string>& restartSequence,
                          const std::vector<std::string>& stoppedServices, RunLog& log,
                          RunHost& host, int& errorCount);

}  // namespace tarvelo::run
