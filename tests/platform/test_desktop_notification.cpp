// SPDX-License-Identifier: GPL-3.0-or-later
// Desktop notifications: a private session bus with a stand-in of the
// notification service that records what it was sent.
#include <gtest/gtest.h>
#include <systemd/sd-bus.h>

#include <mutex>
#include <string>
#include <vector>

#include "../support/private_bus.h"
#include "../support/scoped_env.h"
#include "platform/desktop_notification.h"

namespace vp {
namespace {

using test_support::PrivateBus;
using test_support::ScopedEnv;
using test_support::TempDir;

// One recorded Notify call. urgency stays -1 when no urgency hint came.
struct Received {
  std::string app_name, icon, summary, body, desktop_entry;
  int urgency = -1;
  int expire = 0;
};

struct ServerState {
  std::mutex lock;
  std::vector<Received> got;
};

// Reads the arguments in the order of the signature "susssasa{sv}i": app name, replaced id, icon,
// summary, body, the skipped actions array, the hints, then the expire time. Each call is stored
// in `got`, and the reply is the fixed id 7.
int notify(sd_bus_message* m, void* userdata, sd_bus_error*) {
  auto& state = *static_cast<ServerState*>(userdata);
  Received r;
  const char *app = nullptr, *icon = nullptr, *summary = nullptr, *body = nullptr;
  uint32_t replaces = 0;
  int k = sd_bus_message_read(m, "susss", &app, &replaces, &icon, &summary, &body);
  if (k < 0) return k;
  r.app_name = app;
  r.icon = icon;
  r.summary = summary;
  r.body = body;
  if ((k = sd_bus_message_skip(m, "as")) < 0) return k;
  if ((k = sd_bus_message_enter_container(m, 'a', "{sv}")) < 0) return k;
  // Each hint entry is entered and its key is read. desktop-entry is taken as a string and urgency
  // as a byte. Any other value is skipped so the cursor reaches the next entry. The loop ends when
  // enter_container returns 0 at the end of the array.
  while ((k = sd_bus_message_enter_container(m, 'e', "sv")) > 0) {
    const char* key = nullptr;
    sd_bus_message_read(m, "s", &key);
    const std::string name(key);
    if (name == "desktop-entry") {
      const char* v = nullptr;
      sd_bus_message_read(m, "v", "s", &v);
      r.desktop_entry = v;
    } else if (name == "urgency") {
      uint8_t v = 0;
      sd_bus_message_read(m, "v", "y", &v);
      r.urgency = v;
    } else {
      sd_bus_message_skip(m, "v");
    }
    sd_bus_message_exit_container(m);
  }
  sd_bus_message_exit_container(m);
  // The expire time follows the hints, so it can only be read after leaving the array.
  sd_bus_message_read(m, "i", &r.expire);
  {
    // Pairs with the lock in got(), so the test reads whole entries.
    std::lock_guard<std::mutex> g(state.lock);
    state.got.push_back(r);
  }
  return sd_bus_reply_method_return(m, "u", 7u);
}

// A single method, Notify. SD_BUS_VTABLE_UNPRIVILEGED allows calls from unprivileged senders.
const sd_bus_vtable kVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("Notify", "susssasa{sv}i", "u", notify, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_VTABLE_END};

// Owns org.freedesktop.Notifications on the bus and records every call.
class FakeNotificationService {
 public:
  // The lambda publishes the object with &state_ as the userdata and then claims the well-known
  // name. Any non-empty text it returns becomes error().
  explicit FakeNotificationService(const std::string& address)
      : service_(address, [this](sd_bus* bus) -> std::string {
          if (sd_bus_add_object_vtable(bus, nullptr, "/org/freedesktop/Notifications", "org.freedesktop.Notifications",
                                       kVtable, &state_) < 0)
            return "cannot publish the service";
          if (sd_bus_request_name(bus, "org.freedesktop.Notifications", 0) < 0)
            return "cannot own org.freedesktop.Notifications";
          return {};
        }) {}
  const std::string& error() const { return service_.error(); }
  std::vector<Received> got() {
    std::lock_guard<std::mutex> g(state_.lock);
    return state_.got;
  }

 private:
  // state_ is declared before service_, so it is built first and destroyed last, and it outlives
  // the service that points at it.
  ServerState state_;
  test_support::BusService service_;
};

TEST(DesktopNotification, TheServiceGetsTheEndStateWithTheProgramsEntryAndUrgency) {
  PrivateBus bus("DBUS_SESSION_BUS_ADDRESS");
  if (!bus.why_not().empty()) GTEST_SKIP() << "no private D-Bus session bus here: " << bus.why_not();
  FakeNotificationService service(bus.address());
  ASSERT_EQ(service.error(), "");

  // The fields are app name, icon, desktop entry, summary, body and the critical flag.
  DesktopNotification n{"Velmar Purgo", "velmar-purgo", "velmar-purgo", "Erasing stopped",
                        "3 items erased, 2 not erased", true};
  EXPECT_TRUE(send_desktop_notification(n));
  n.summary = "Erasing done";
  n.critical = false;
  EXPECT_TRUE(send_desktop_notification(n));

  const std::vector<Received> got = service.got();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].app_name, "Velmar Purgo");
  EXPECT_EQ(got[0].icon, "velmar-purgo");
  EXPECT_EQ(got[0].summary, "Erasing stopped");
  EXPECT_EQ(got[0].body, "3 items erased, 2 not erased");
  EXPECT_EQ(got[0].desktop_entry, "velmar-purgo");
  // critical true gives urgency 2 and false gives 1; got[1] has the same text except the summary.
  EXPECT_EQ(got[0].urgency, 2) << "a stopped run is critical";
  EXPECT_EQ(got[0].expire, -1) << "the server's own time-out";
  EXPECT_EQ(got[1].urgency, 1);
}

// Without a bus, or with a bus nobody serves the name on, it says false at
// once: nothing waits, nothing is started.
TEST(DesktopNotification, NoBusOrNoServiceIsFalse) {
  // The empty icon and desktop entry are sent as given.
  const DesktopNotification n{"Velmar Purgo", "", "", "Erasing done", "", false};
  {
    PrivateBus bus("DBUS_SESSION_BUS_ADDRESS");
    if (!bus.why_not().empty()) GTEST_SKIP() << "no private D-Bus session bus here: " << bus.why_not();
    EXPECT_FALSE(send_desktop_notification(n)) << "a bus without the service";
  }
  TempDir dir("vp-no-session-bus");
  // A socket path inside an empty scratch folder, so connecting fails. ScopedEnv sets the variable
  // only for this scope.
  ScopedEnv env("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (dir.path / "no-bus").string());
  EXPECT_FALSE(send_desktop_notification(n)) << "no bus";
}

}  // namespace
}  // namespace vp
