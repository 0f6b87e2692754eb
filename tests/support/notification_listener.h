// NotificationListener: a private D-Bus session bus with a stand-in for the desktop's
// notification service on it, recording every notification it is sent. Tests point a program at
// it with DBUS_SESSION_BUS_ADDRESS (Address()) and read what the desktop would have shown.
#pragma once

#include <string>
#include <vector>

#include "support/test_support.h"

namespace tarvelo::test {

struct ShownNotification {
    std::string app;
    std::string summary;
    std::string body;
};

class NotificationListener {
  public:
    // Starts the bus and (with `service`) the service in `folder`; Ready() tells whether what
    // was asked for is up.
    explicit NotificationListener(const std::string& folder, bool service = true);
    ~NotificationListener();
    NotificationListener(const NotificationListener&) = delete;
    NotificationListener& operator=(const NotificationListener&) = delete;

    bool Ready() const { return ready_; }
    const std::string& Address() const { return address_; }
    // Every notification received so far, oldest first.
    std::vector<ShownNotification> Shown() const;

  private:
    std::string folder_;
    std::string address_;
    std::string busPid_;
    std::string listenerPid_;
    bool ready_ = false;
};

}  // namespace tarvelo::test
