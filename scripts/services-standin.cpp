// A stand-in for systemd's manager on a private D-Bus bus, for the screenshots only: the
// throwaway root they are taken in has no system bus, so the window would hide its Services
// page. It answers the Version property and ListUnits with a few service units, the calls the
// window makes to list services; starting and stopping are refused.
// Build: c++ -std=c++20 services-standin.cpp -lsystemd; run: services-standin ADDRESS.
#include <systemd/sd-bus.h>

#include <cstdio>

namespace {

struct Unit {
    const char* name;
    const char* description;
    const char* active;
};

constexpr Unit kUnits[] = {
    {"cron.service", "Regular background program processing daemon", "active"},
    {"cups.service", "CUPS Scheduler", "inactive"},
    {"mariadb.service", "MariaDB database server", "active"},
    {"nginx.service", "A high performance web server and a reverse proxy server", "active"},
    {"postfix.service", "Postfix Mail Transport Agent", "active"},
    {"ssh.service", "OpenBSD Secure Shell server", "active"},
};

int ListUnits(sd_bus_message* call, void*, sd_bus_error*) {
    sd_bus_message* reply = nullptr;
    int r = sd_bus_message_new_method_return(call, &reply);
    if (r >= 0) {
        r = sd_bus_message_open_container(reply, 'a', "(ssssssouso)");
    }
    for (const Unit& unit : kUnits) {
        if (r >= 0) {
            r = sd_bus_message_append(reply, "(ssssssouso)", unit.name, unit.description, "loaded",
                                      unit.active, unit.active[0] == 'a' ? "running" : "dead", "",
                                      "/org/freedesktop/systemd1/unit/standin", 0u, "", "/");
        }
    }
    if (r >= 0) {
        r = sd_bus_message_close_container(reply);
    }
    if (r >= 0) {
        r = sd_bus_send(nullptr, reply, nullptr);
    }
    sd_bus_message_unref(reply);
    return r;
}

int Version(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*,
            sd_bus_error*) {
    return sd_bus_message_append(reply, "s", "252 (stand-in)");
}

const sd_bus_vtable kManager[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_PROPERTY("Version", "s", Version, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_METHOD("ListUnits", "", "a(ssssssouso)", ListUnits, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_VTABLE_END,
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: services-standin ADDRESS\n");
        return 2;
    }
    sd_bus* bus = nullptr;
    if (sd_bus_new(&bus) < 0 || sd_bus_set_address(bus, argv[1]) < 0 ||
        sd_bus_set_bus_client(bus, 1) < 0 || sd_bus_start(bus) < 0 ||
        sd_bus_add_object_vtable(bus, nullptr, "/org/freedesktop/systemd1",
                                 "org.freedesktop.systemd1.Manager", kManager, nullptr) < 0 ||
        sd_bus_request_name(bus, "org.freedesktop.systemd1", 0) < 0) {
        std::fprintf(stderr, "services-standin: cannot serve on %s\n", argv[1]);
        return 1;
    }
    for (;;) {
        const int r = sd_bus_process(bus, nullptr);
        if (r < 0) {
            return 1;
        }
        if (r == 0 && sd_bus_wait(bus, UINT64_MAX) < 0) {
            return 1;
        }
    }
}
