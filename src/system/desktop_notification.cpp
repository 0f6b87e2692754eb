// The desktop notification over sd-bus: one Notify call to org.freedesktop.Notifications.
#include "system/desktop_notification.h"

#include <systemd/sd-bus.h>

#include <cstring>

#include "system/sd_bus_library.h"

namespace tarvelo::system {

namespace {

constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr uint64_t kAnswerWithinMicroseconds = 3'000'000;
// How long the desktop shows it: its own default.
constexpr int32_t kServerDefaultTimeout = -1;

}  // namespace

std::string NotifyDesktop(const std::string& summary, const std::string& body) {
    if (std::string reason = SdBusUnavailableReason(); !reason.empty())
        return reason;
    sd_bus* bus = nullptr;
    int r = sd_bus_open_user(&bus);
    if (r < 0)
        return std::string("no session bus: ") + std::strerror(-r);
    sd_bus_set_method_call_timeout(bus, kAnswerWithinMicroseconds);
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    // Notify(app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout)
    r = sd_bus_call_method(bus, kService, kPath, kService, "Notify", &error, &reply,
                           "susssasa{sv}i", "Tarvelo", 0u, "tarvelo", summary.c_str(), body.c_str(),
                           0, 0, kServerDefaultTimeout);
    std::string result;
    if (r < 0) {
        result = error.message != nullptr ? error.message : std::strerror(-r);
    }
    sd_bus_message_unref(reply);
    sd_bus_error_free(&error);
    sd_bus_flush_close_unref(bus);
    return result;
}

}  // namespace tarvelo::system
