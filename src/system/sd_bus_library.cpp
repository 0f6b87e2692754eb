// libsystemd, loaded on first use rather than when the program starts. Only a profile that
// stops or starts services talks to systemd, and libsystemd with the six libraries it brings in
// (libcap, libgcrypt, libgpg-error, liblzma, libzstd, liblz4) more than doubles the time a start
// takes. The program is not linked with libsystemd: the sd-bus functions this program calls are
// defined here, and each forwards to the library's own, looked up once.
#include <systemd/sd-bus.h>

#include <cerrno>
#include <cstdarg>
#include <string>

#include "platform/shared_library.h"
#include "system/sd_bus_library.h"

namespace tarvelo::system {

namespace {

// The library's name as the dynamic loader knows it (its ABI has stayed 0 since it first appeared).
constexpr const char* kLibraryName = "libsystemd.so.0";

// The library, opened the first time one of its functions is looked up.
const platform::SharedLibrary& Library() {
    static const platform::SharedLibrary library(
        "libsystemd", kLibraryName,
        "starting and stopping services needs it (Debian package libsystemd0)");
    return library;
}

// The library's function `name`, or null when the library or the function is missing.
template <typename Fn>
Fn Find(const char* name) {
    return Library().Find<Fn>(name);
}

#define TARVELO_SD_BUS_FUNCTION(name) static const auto fn = Find<decltype(&::name)>(#name)

// What a call returns when the library is missing: sd-bus reports failures as negative errno.
constexpr int kNoLibrary = -ELIBACC;

}  // namespace

std::string SdBusUnavailableReason() {
    return Library().UnavailableReason();
}

}  // namespace tarvelo::system

using tarvelo::system::Find;
using tarvelo::system::kNoLibrary;

extern "C" {

int sd_bus_open_system(sd_bus** ret) {
    TARVELO_SD_BUS_FUNCTION(sd_bus_open_system);
    return fn != nullptr ? fn(ret) : kNoLibrary;
}

int sd_bus_open_user(sd_bus** ret) {
    TARVELO_SD_BUS_FUNCTION(sd_bus_open_user);
    return fn != nullptr ? fn(ret) : kNoLibrary;
}

int sd_bus_set_method_call_timeout(sd_bus* bus, uint64_t usec) {
    TARVELO_SD_BUS_FUNCTION(sd_bus_set_method_call_timeout);
    return fn != nullptr ? fn(bus, usec) : kNoLibrary;
}

sd_bus* sd_bus_flush_close_unref(sd_bus* bus) {
    TARVELO_SD_BUS_FUNCTION(sd_bus_flush_close_unref);
    // Without the library no bus was ever opened, so there is nothing to close.
    return fn != nullptr ? fn(bus) : nullptr;
}

int sd_bus_get_property_string(sd_bus* bus, const char* destination, const char* path,
                               const char* interface, const char* member, sd_bus_error* ret_error,
                               char** ret) {
    TARVELO_SD_BUS_FUNCTION(sd_bus_get_property_string);
    return fn != nullptr ? fn(bus, destination, path, interface, member, ret_error, ret)
                         : kNoLibrary;
}

int sd_bus_call_method(sd_bus* bus, const char* destination, const char* path,
                       const char* interface, const char* member, sd_bus_error* ret_error,
                       sd_bus_message** reply, const char* types, ...) {
    TARVELO_SD_BUS_FUNCTION(sd_bus_call_methodv);
    if (fn == nullptr)
        return kNoLibrary;
    va_list args;
    va_start(args, types);
    const int r = fn(bus, destination, path, interface, member, ret_error, reply, types, args);
    va_end(args);
    return r;
}

int sd_bus_message_enter_container(sd_bus_message* m, char type, const char* contents) {
    TARVELO_SD_BUS_FUNCTION(sd_bus_message_enter_container);
    return fn != nullptr ? fn(m, type, contents) : kNoLibrary;
}

int sd_bus_message_read(sd_bus_message* m, const char* types, ...) {
    TARVELO_SD_BUS_FUNCTION(sd_bus_message_readv);
    if (fn == nullptr)
        return kNoLibrary;
    va_list args;
    va_start(args, types);
    const int r = fn(m, types, args);
    va_end(args);
    return r;
}

sd_bus_message* sd_bus_message_unref(sd_bus_message* m) {
    TARVELO_SD_BUS_FUNCTION(sd_bus_message_unref);
    return fn != nullptr ? fn(m) : nullptr;
}

void sd_bus_error_free(sd_bus_error* e) {
    TARVELO_SD_BUS_FUNCTION(sd_bus_error_free);
    // Without the library no call ever filled an error in: it is still SD_BUS_ERROR_NULL.
    if (fn != nullptr)
        fn(e);
}

}  // extern "C"
