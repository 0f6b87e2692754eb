// ServiceManager over systemd's D-Bus interface (sd-bus): units are the services.
#include "system/systemd_service_manager.h"

#include <systemd/sd-bus.h>

#include <cstdlib>

#include "system/sd_bus_library.h"

namespace tarvelo::system {

namespace {

// Controls systemd units over the system bus. Bus() connects on first use and the calls share that
// one connection. Display names are unit descriptions, which are matched against the manager's
// unit list to get the unit name; a unit name is turned into an object path, from which the state
// is read. Starting and stopping queue a job and then poll that state until it settles or the time
// limit passes.
constexpr const char* kDestination = "org.freedesktop.systemd1";
constexpr const char* kManagerPath = "/org/freedesktop/systemd1";
constexpr const char* kManagerInterface = "org.freedesktop.systemd1.Manager";
constexpr const char* kUnitInterface = "org.freedesktop.systemd1.Unit";

// The size test comes first because the subtraction would wrap around for a text shorter than the
// tail. For "ssh.service" the comparison starts at 11 - 8 = 3.
bool EndsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

SystemdServiceManager::SystemdServiceManager(ServiceWaitLimits limits) : limits_(limits) {}

// bus_ is set only once the manager has answered, so null means there is no connection to close.
SystemdServiceManager::~SystemdServiceManager() {
    if (bus_ != nullptr) {
        sd_bus_flush_close_unref(bus_);
    }
}

// Connects at most once per object. The flag is set before the attempt, so a failure is remembered
// too, and later calls return null without trying again.
sd_bus* SystemdServiceManager::Bus() {
    if (!connectTried_) {
        connectTried_ = true;
        sd_bus* bus = nullptr;
        if (sd_bus_open_system(&bus) >= 0) {
            // The connection is made lazily; ask the manager something to know it answers.
            sd_bus_error error = SD_BUS_ERROR_NULL;
            char* version = nullptr;
            if (sd_bus_get_property_string(bus, kDestination, kManagerPath, kManagerInterface,
                                           "Version", &error, &version) >= 0) {
                bus_ = bus;
                // Ownership has passed to bus_; clearing the local pointer keeps the clean-up
                // below from closing the connection just stored.
                bus = nullptr;
            }
            // The caller owns the returned string. Its content is not used, only the fact that the
            // manager replied, and free accepts null if it did not.
            std::free(version);
            sd_bus_error_free(&error);
            if (bus != nullptr) {
                sd_bus_flush_close_unref(bus);
            }
        }
    }
    return bus_;
}

bool SystemdServiceManager::Available() {
    return Bus() != nullptr;
}

// Covers the library only: when it loads but the bus does not answer, the reason is empty although
// Available() is false.
std::string SystemdServiceManager::UnavailableReason() {
    return SdBusUnavailableReason();
}

// "failed" counts as stopped, so stopping such a unit succeeds and starting one that keeps failing
// ends the wait with false. A word not listed here gives kServiceUnknown, which ends a wait at
// once.
int SystemdServiceManager::StateFromActiveState(const std::string& activeState) {
    if (activeState == "active" || activeState == "reloading" || activeState == "refreshing") {
        return kServiceRunning;
    }
    if (activeState == "inactive" || activeState == "failed" || activeState == "maintenance") {
        return kServiceStopped;
    }
    if (activeState == "activating") {
        return kServiceStartPending;
    }
    if (activeState == "deactivating") {
        return kServiceStopPending;
    }
    return kServiceUnknown;
}

// Appends the service units the manager currently has loaded. When reading breaks off halfway,
// units may already hold some entries, so callers must ignore it on false.
bool SystemdServiceManager::ListServiceUnits(std::vector<Unit>& units) {
    sd_bus* bus = Bus();
    if (bus == nullptr) {
        return false;
    }
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    int r = sd_bus_call_method(bus, kDestination, kManagerPath, kManagerInterface, "ListUnits",
                               &error, &reply, "");
    sd_bus_error_free(&error);
    if (r < 0) {
        return false;
    }
    // r is positive while there are elements, 0 at the end of the array and negative on an error.
    // The loop thus leaves 0 after a complete list, which the return value counts as success.
    r = sd_bus_message_enter_container(reply, SD_BUS_TYPE_ARRAY, "(ssssssouso)");
    while (r > 0) {
        const char *name = nullptr, *description = nullptr, *load = nullptr, *active = nullptr;
        const char *sub = nullptr, *followed = nullptr, *unitPath = nullptr, *jobType = nullptr;
        const char* jobPath = nullptr;
        uint32_t jobId = 0;
        r = sd_bus_message_read(reply, "(ssssssouso)", &name, &description, &load, &active, &sub,
                                &followed, &unitPath, &jobId, &jobType, &jobPath);
        if (r > 0 && EndsWith(name, ".service")) {
            // The strings point into the reply, so they have to be copied here, before the reply
            // is released.
            units.push_back({name, description});
        }
    }
    sd_bus_message_unref(reply);
    return r >= 0;
}

// Descriptions need not be unique: the first unit listed wins. All descriptions are tried before
// any unit name, so a description equal to another unit's name takes precedence.
std::string SystemdServiceManager::ServiceNameFromDisplayName(const std::string& displayName) {
    std::vector<Unit> units;
    if (!ListServiceUnits(units)) {
        return {};
    }
    for (const Unit& unit : units) {
        if (unit.description == displayName) {
            return unit.name;
        }
    }
    // A unit name works as its own display name (units without a description show it).
    for (const Unit& unit : units) {
        if (unit.name == displayName) {
            return unit.name;
        }
    }
    return {};
}

// LoadUnit also loads a unit that is not in memory, so a stopped service still gets a path. It can
// return a path for a name without a unit file as well, which is why ServiceState checks
// LoadState.
std::string SystemdServiceManager::UnitObjectPath(const std::string& keyName) {
    sd_bus* bus = Bus();
    if (bus == nullptr || keyName.empty()) {
        return {};
    }
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    std::string path;
    if (sd_bus_call_method(bus, kDestination, kManagerPath, kManagerInterface, "LoadUnit", &error,
                           &reply, "s", keyName.c_str()) >= 0) {
        const char* objectPath = nullptr;
        if (sd_bus_message_read(reply, "o", &objectPath) >= 0) {
            path = objectPath;
        }
    }
    sd_bus_message_unref(reply);
    sd_bus_error_free(&error);
    return path;
}

// A missing unit reports itself as "inactive" and would pass for stopped, so LoadState is read
// first and "not-found" stays kServiceUnknown. bus_ can be used directly because a path is only
// obtained over an open connection.
int SystemdServiceManager::ServiceState(const std::string& keyName) {
    const std::string path = UnitObjectPath(keyName);
    if (path.empty()) {
        return kServiceUnknown;
    }
    sd_bus_error error = SD_BUS_ERROR_NULL;
    char* loadState = nullptr;
    char* activeState = nullptr;
    int state = kServiceUnknown;
    if (sd_bus_get_property_string(bus_, kDestination, path.c_str(), kUnitInterface, "LoadState",
                                   &error, &loadState) >= 0 &&
        std::string(loadState) != "not-found" &&
        sd_bus_get_property_string(bus_, kDestination, path.c_str(), kUnitInterface, "ActiveState",
                                   &error, &activeState) >= 0) {
        state = StateFromActiveState(activeState);
    }
    std::free(loadState);
    std::free(activeState);
    sd_bus_error_free(&error);
    return state;
}

// Success means that systemd accepted the job, not that the job is done; callers wait for the
// state themselves. "replace" lets the new job take the place of a conflicting one already queued.
bool SystemdServiceManager::CallUnitJob(const char* method, const std::string& keyName) {
    sd_bus* bus = Bus();
    if (bus == nullptr || keyName.empty()) {
        return false;
    }
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    const int r = sd_bus_call_method(bus, kDestination, kManagerPath, kManagerInterface, method,
                                     &error, &reply, "ss", keyName.c_str(), "replace");
    sd_bus_message_unref(reply);
    sd_bus_error_free(&error);
    return r >= 0;
}

bool SystemdServiceManager::StartServiceAndWait(const std::string& keyName) {
    if (!CallUnitJob("StartUnit", keyName)) {
        return false;
    }
    // The first poll may still see the unit as inactive and is forgiven once; inactive again at
    // the second poll gives false, while "activating" keeps the wait going until the limit. A
    // service already running returns true without sleeping.
    return WaitForServiceState([&] { return ServiceState(keyName); }, kServiceRunning, limits_,
                               nullptr);
}

bool SystemdServiceManager::StopServiceAndWait(const std::string& keyName) {
    if (!CallUnitJob("StopUnit", keyName)) {
        return false;
    }
    // A unit that is still active at the second poll ends the wait with false; one in
    // "deactivating" is given until the time limit.
    return WaitForServiceState([&] { return ServiceState(keyName); }, kServiceStopped, limits_,
                               nullptr);
}

bool SystemdServiceManager::ServiceGetList(std::vector<std::string>& displayNames) {
    std::vector<Unit> units;
    if (!ListServiceUnits(units)) {
        return false;
    }
    for (const Unit& unit : units) {
        // Falls back to the unit name, which ServiceNameFromDisplayName accepts in its second
        // pass, so each listed name can be looked up again.
        displayNames.push_back(unit.description.empty() ? unit.name : unit.description);
    }
    return true;
}

}  // namespace tarvelo::system
