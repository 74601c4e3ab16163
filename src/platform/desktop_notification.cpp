// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/desktop_notification.h"

#include <systemd/sd-bus.h>

#include <cstdint>
#include <memory>

#include "platform/sd_bus_ptr.h"

namespace vp {

namespace {

// Short: a notification is a courtesy, and a desktop that does not answer
// must not hold up the end of a run.
constexpr uint64_t kCallTimeoutUs = 2'000'000;

}  // namespace

bool send_desktop_notification(const DesktopNotification& n) {
  sd_bus* raw = nullptr;
  if (sd_bus_open_user(&raw) < 0) return false;
  SdBus bus(raw);
  sd_bus_set_method_call_timeout(bus.get(), kCallTimeoutUs);

  sd_bus_message* call_raw = nullptr;
  if (sd_bus_message_new_method_call(bus.get(), &call_raw, "org.freedesktop.Notifications",
                                     "/org/freedesktop/Notifications", "org.freedesktop.Notifications",
                                     "Notify") < 0)
    return false;
  SdBusMessage call(call_raw);
  // Notify(app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout)
  int r = sd_bus_message_append(call.get(), "susssas", n.app_name.c_str(), 0u, n.icon.c_str(), n.summary.c_str(),
                                n.body.c_str(), 0);
  if (r >= 0) r = sd_bus_message_open_container(call.get(), 'a', "{sv}");
  if (r >= 0 && !n.desktop_entry.empty())
    r = sd_bus_message_append(call.get(), "{sv}", "desktop-entry", "s", n.desktop_entry.c_str());
  if (r >= 0) r = sd_bus_message_append(call.get(), "{sv}", "urgency", "y", static_cast<uint8_t>(n.critical ? 2 : 1));
  if (r >= 0) r = sd_bus_message_close_container(call.get());
  if (r >= 0) r = sd_bus_message_append(call.get(), "i", -1);
  if (r < 0) return false;

  sd_bus_error error = SD_BUS_ERROR_NULL;
  sd_bus_message* reply = nullptr;
  r = sd_bus_call(bus.get(), call.get(), kCallTimeoutUs, &error, &reply);
  sd_bus_error_free(&error);
  if (reply) sd_bus_message_unref(reply);
  return r >= 0;
}

}  // namespace vp
