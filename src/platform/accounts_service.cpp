// SPDX-License-Identifier: GPL-3.0-or-later
// The accounts AccountsService lists on the system bus: the people a desktop
// shows at its log-on screen, directory accounts included, which the local
// password database may not hold.
#include "platform/accounts_service.h"

#include <systemd/sd-bus.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/sd_bus_ptr.h"

namespace vp {

namespace {

constexpr const char* kService = "org.freedesktop.Accounts";
constexpr const char* kManagerPath = "/org/freedesktop/Accounts";
constexpr const char* kUserInterface = "org.freedesktop.Accounts.User";
// A service that hangs must not hang the program: the password database
// answers instead.
constexpr uint64_t kCallTimeoutUs = 5'000'000;

struct ErrorFree {
  sd_bus_error error = SD_BUS_ERROR_NULL;
  ~ErrorFree() { sd_bus_error_free(&error); }
};

struct ServiceUser {
  std::string name;
  std::string real_name;
  uint64_t uid = 0;
  bool locked = false;
  bool system_account = false;
};

// Reads the a{sv} of Properties.GetAll; properties of other types are skipped.
bool read_user(sd_bus_message* reply, ServiceUser& user) {
  if (sd_bus_message_enter_container(reply, 'a', "{sv}") < 0) return false;
  for (;;) {
    int r = sd_bus_message_enter_container(reply, 'e', "sv");
    if (r < 0) return false;
    if (r == 0) break;
    const char* key = nullptr;
    if (sd_bus_message_read(reply, "s", &key) < 0) return false;
    const std::string_view k(key);
    const char* contents = nullptr;
    if (sd_bus_message_peek_type(reply, nullptr, &contents) < 0 || !contents) return false;
    const std::string_view type(contents);
    if (k == "UserName" && type == "s") {
      const char* s = nullptr;
      r = sd_bus_message_read(reply, "v", "s", &s);
      if (r >= 0) user.name = s;
    } else if (k == "RealName" && type == "s") {
      const char* s = nullptr;
      r = sd_bus_message_read(reply, "v", "s", &s);
      if (r >= 0) user.real_name = s;
    } else if (k == "Uid" && type == "t") {
      r = sd_bus_message_read(reply, "v", "t", &user.uid);
    } else if ((k == "Locked" || k == "SystemAccount") && type == "b") {
      int b = 0;
      r = sd_bus_message_read(reply, "v", "b", &b);
      (k == "Locked" ? user.locked : user.system_account) = b != 0;
    } else {
      r = sd_bus_message_skip(reply, "v");
    }
    if (r < 0 || sd_bus_message_exit_container(reply) < 0) return false;
  }
  return sd_bus_message_exit_container(reply) >= 0;
}

}  // namespace

std::optional<std::vector<ServiceAccount>> accounts_service_accounts() {
  sd_bus* raw = nullptr;
  if (sd_bus_open_system(&raw) < 0) return std::nullopt;
  SdBus bus(raw);
  sd_bus_set_method_call_timeout(bus.get(), kCallTimeoutUs);

  ErrorFree list_error;
  sd_bus_message* list_raw = nullptr;
  if (sd_bus_call_method(bus.get(), kService, kManagerPath, kService, "ListCachedUsers", &list_error.error, &list_raw,
                         "") < 0)
    return std::nullopt;
  SdBusMessage list(list_raw);
  std::vector<std::string> paths;
  if (sd_bus_message_enter_container(list.get(), 'a', "o") < 0) return std::nullopt;
  for (;;) {
    const char* path = nullptr;
    int r = sd_bus_message_read(list.get(), "o", &path);
    if (r < 0) return std::nullopt;
    if (r == 0) break;
    paths.emplace_back(path);
  }

  std::vector<ServiceAccount> out;
  for (const std::string& path : paths) {
    ErrorFree error;
    sd_bus_message* reply_raw = nullptr;
    if (sd_bus_call_method(bus.get(), kService, path.c_str(), "org.freedesktop.DBus.Properties", "GetAll",
                           &error.error, &reply_raw, "s", kUserInterface) < 0)
      return std::nullopt;
    SdBusMessage reply(reply_raw);
    ServiceUser user;
    if (!read_user(reply.get(), user) || user.name.empty() || user.uid > UINT32_MAX) return std::nullopt;
    // Nobody logs on with a locked account, and system accounts are the
    // service's own choice of what is not a person.
    if (user.locked || user.system_account) continue;
    ServiceAccount a;
    a.name = user.name;
    a.full_name = user.real_name.empty() ? user.name : user.real_name;
    a.uid = static_cast<uint32_t>(user.uid);
    out.push_back(std::move(a));
  }
  std::sort(out.begin(), out.end(), [](const ServiceAccount& a, const ServiceAccount& b) { return a.uid < b.uid; });
  return out;
}

}  // namespace vp
