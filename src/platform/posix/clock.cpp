// The steady millisecond clock, local time and the operating-system family question.
#include <chrono>

#include "platform/platform.h"

namespace tarvelo::platform {

uint32_t MillisecondClock() {
    auto now = std::chrono::steady_clock::now().time_since_epoch();
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
    return static_cast<uint32_t>(static_cast<uint64_t>(ms));  // wraps like a 32-bit timer
}

bool ToLocalTime(std::time_t when, std::tm& local) {
    return localtime_r(&when, &local) != nullptr;
}

long UtcOffsetMinutes(const std::tm& local) {
    return local.tm_gmtoff / 60;
}

// Services are reachable on Linux (through systemd); the service layer itself reports when
// no service manager answers.
bool IsWindowsNT() {
    return true;
}

}  // namespace tarvelo::platform
