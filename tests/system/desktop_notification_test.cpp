// NotifyDesktop against a real session bus with a stand-in notification service: what the
// desktop is sent, and a machine without a session bus passed over with a reason.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <string>

#include "support/notification_listener.h"
#include "system/desktop_notification.h"

namespace tarvelo::system {
namespace {

class DesktopNotificationTest : public test::TempDirTest {
  protected:
    void TearDown() override { unsetenv("DBUS_SESSION_BUS_ADDRESS"); }
};

TEST_F(DesktopNotificationTest, TheDesktopGetsSummaryAndBody) {
    test::NotificationListener listener(tmp.path());
    ASSERT_TRUE(listener.Ready());
    setenv("DBUS_SESSION_BUS_ADDRESS", listener.Address().c_str(), 1);
    EXPECT_EQ(NotifyDesktop("Backup of \"home ü\" failed", "2 errors. Log: /tmp/a b.txt"), "");
    const auto shown = listener.Shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].app, "Tarvelo");
    EXPECT_EQ(shown[0].summary, "Backup of \"home ü\" failed");
    EXPECT_EQ(shown[0].body, "2 errors. Log: /tmp/a b.txt");
}

TEST_F(DesktopNotificationTest, WithoutABusOrAServiceItSaysWhyAtOnce) {
    test::NotificationListener busOnly(tmp.path(), false);
    ASSERT_TRUE(busOnly.Ready());
    for (const std::string& address : {busOnly.Address(), std::string("unix:path=/nonexistent")}) {
        SCOPED_TRACE(address);
        setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_NE(NotifyDesktop("summary", "body"), "");
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    }
}

}  // namespace
}  // namespace tarvelo::system
