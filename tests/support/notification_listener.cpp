// The session bus is Debian's dbus-daemon; the service a few lines of python3-dbus, which owns
// org.freedesktop.Notifications and appends each Notify call to a file as one JSON line before
// it answers, so that what a finished program sent is on file.
#include "support/notification_listener.h"

#include <filesystem>
#include <sstream>

namespace tarvelo::test {

namespace {

// Arguments: bus address, record file, ready file. The ready file is created last, once the name
// is owned and the object exported; a call sent from then on waits on the connection until the
// main loop takes it.
const char* const kListenerScript = R"(import json, sys
import dbus, dbus.service, dbus.mainloop.glib
from gi.repository import GLib
dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
bus = dbus.bus.BusConnection(sys.argv[1])
name = dbus.service.BusName('org.freedesktop.Notifications', bus)
class Notifications(dbus.service.Object):
    @dbus.service.method('org.freedesktop.Notifications', in_signature='susssasa{sv}i',
                         out_signature='u')
    def Notify(self, app, replaces, icon, summary, body, actions, hints, timeout):
        with open(sys.argv[2], 'a') as out:
            out.write(json.dumps({'app': str(app), 'summary': str(summary),
                                  'body': str(body)}) + '\n')
        return 1
Notifications(bus, '/org/freedesktop/Notifications')
open(sys.argv[3], 'w').close()
GLib.MainLoop().run()
)";

// Prints exactly three lines for each notification, in the order Shown() reads them. Line breaks
// inside a field become spaces to keep that count, so a body "a\nb" reads back as "a b".
const char* const kReaderScript = R"(import json, sys
for line in open(sys.argv[1]):
    shown = json.loads(line)
    for field in ('app', 'summary', 'body'):
        print(shown[field].replace('\n', ' '))
)";

std::string Trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

}  // namespace

NotificationListener::NotificationListener(const std::string& folder, bool service)
    : folder_(folder) {
    address_ = "unix:path=" + folder + "/bus";
    // With --fork the command returns while the daemon lives on, and its output is the daemon's
    // process id.
    busPid_ = Trimmed(
        RunShell("dbus-daemon --session --fork --print-pid --address=" + ShellQuote(address_))
            .output);
    // RunShell mixes stderr into the output, so a failed start shows up as text that is not a
    // plain number. ready_ then stays false.
    if (busPid_.empty() || busPid_.find_first_not_of("0123456789") != std::string::npos)
        return;
    // A bus on which nobody owns the notification name, for testing a desktop without the service.
    if (!service) {
        ready_ = true;
        return;
    }
    WriteFile(folder + "/listener.py", kListenerScript);
    WriteFile(folder + "/reader.py", kReaderScript);
    // The listener's output must go to its log: RunShell reads until every holder of its pipe has
    // closed it, and a background process still holding it would block the call. Only the id from
    // echo reaches the pipe.
    listenerPid_ =
        Trimmed(RunShell(ShellQuote(SystemPython()) + " " + ShellQuote(folder + "/listener.py") +
                         " " + ShellQuote(address_) + " " + ShellQuote(folder + "/shown.jsonl") +
                         " " + ShellQuote(folder + "/ready") + " >" +
                         ShellQuote(folder + "/listener.log") + " 2>&1 & echo $!")
                    .output);
    ready_ = WaitUntil([&] { return std::filesystem::exists(folder + "/ready"); }, 30);
}

NotificationListener::~NotificationListener() {
    // The listener is ended before the bus it is connected to.
    for (const std::string& pid : {listenerPid_, busPid_}) {
        if (!pid.empty())
            RunShell("kill " + pid);
    }
}

std::vector<ShownNotification> NotificationListener::Shown() const {
    std::vector<ShownNotification> shown;
    const std::string file = folder_ + "/shown.jsonl";
    // The listener creates this file at the first notification, so a missing file means none were
    // shown.
    if (!std::filesystem::exists(file))
        return shown;
    // One field a line, so the test need not parse JSON itself.
    const std::string fields = RunShell(ShellQuote(SystemPython()) + " " +
                                        ShellQuote(folder_ + "/reader.py") + " " + ShellQuote(file))
                                   .output;
    std::istringstream lines(fields);
    ShownNotification n;
    // Only complete groups of three lines are taken.
    while (std::getline(lines, n.app) && std::getline(lines, n.summary) &&
           std::getline(lines, n.body)) {
        shown.push_back(n);
    }
    return shown;
}

}  // namespace tarvelo::test
