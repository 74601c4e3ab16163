// SPDX-License-Identifier: GPL-3.0-or-later
// Accounts from AccountsService over D-Bus: a private system bus of our own
// (dbus-daemon) with a small stand-in of the service on it, so the test
// neither needs nor touches the machine's bus.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <systemd/sd-bus.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "../support/private_bus.h"
#include "platform/accounts.h"
#include "platform/process.h"

namespace vp {
namespace {

using test_support::PrivateBus;
using test_support::TempDir;
namespace sfs = std::filesystem;

struct FakeUser {
  std::string path;
  std::string name;
  std::string real_name;
  uint64_t uid;
  bool locked;
  bool system_account;
};

int user_property(sd_bus*, const char*, const char*, const char* property, sd_bus_message* reply, void* userdata,
                  sd_bus_error*) {
  const auto& u = *static_cast<const FakeUser*>(userdata);
  const std::string p(property);
  if (p == "UserName") return sd_bus_message_append(reply, "s", u.name.c_str());
  if (p == "RealName") return sd_bus_message_append(reply, "s", u.real_name.c_str());
  if (p == "Uid") return sd_bus_message_append(reply, "t", u.uid);
  if (p == "Locked") return sd_bus_message_append(reply, "b", static_cast<int>(u.locked));
  if (p == "SystemAccount") return sd_bus_message_append(reply, "b", static_cast<int>(u.system_account));
  // The real service has many more; one of another kind shows they are skipped.
  return sd_bus_message_append(reply, "x", static_cast<int64_t>(1700000000));
}

const sd_bus_vtable kUserVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_PROPERTY("UserName", "s", user_property, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("RealName", "s", user_property, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("Uid", "t", user_property, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("LoginTime", "x", user_property, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("Locked", "b", user_property, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("SystemAccount", "b", user_property, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_VTABLE_END};

int list_cached_users(sd_bus_message* call, void* userdata, sd_bus_error*) {
  const auto& users = *static_cast<const std::vector<FakeUser>*>(userdata);
  sd_bus_message* reply = nullptr;
  int r = sd_bus_message_new_method_return(call, &reply);
  if (r < 0) return r;
  sd_bus_message_open_container(reply, 'a', "o");
  for (const FakeUser& u : users) sd_bus_message_append(reply, "o", u.path.c_str());
  sd_bus_message_close_container(reply);
  r = sd_bus_send(nullptr, reply, nullptr);
  sd_bus_message_unref(reply);
  return r;
}

const sd_bus_vtable kManagerVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("ListCachedUsers", "", "ao", list_cached_users, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_VTABLE_END};

// The stand-in of AccountsService: owns its name on the bus and answers
// ListCachedUsers and the users' properties.
class FakeAccountsService {
 public:
  FakeAccountsService(const std::string& address, std::vector<FakeUser> users)
      : users_(std::move(users)), service_(address, [this](sd_bus* bus) -> std::string {
          if (sd_bus_add_object_vtable(bus, nullptr, "/org/freedesktop/Accounts", "org.freedesktop.Accounts",
                                       kManagerVtable, &users_) < 0)
            return "cannot publish the manager";
          for (FakeUser& u : users_)
            if (sd_bus_add_object_vtable(bus, nullptr, u.path.c_str(), "org.freedesktop.Accounts.User", kUserVtable,
                                         &u) < 0)
              return "cannot publish " + u.path;
          if (sd_bus_request_name(bus, "org.freedesktop.Accounts", 0) < 0) return "cannot own org.freedesktop.Accounts";
          return {};
        }) {}
  const std::string& error() const { return service_.error(); }

 private:
  std::vector<FakeUser> users_;
  test_support::BusService service_;
};

std::vector<std::string> names(const std::vector<LoginAccount>& accounts) {
  std::vector<std::string> out;
  for (const LoginAccount& a : accounts) out.push_back(a.name + "|" + a.full_name + "|" + std::to_string(a.uid) +
                                                       (a.administrator ? "|admin" : ""));
  return out;
}

// Where the service runs, its accounts are the ones offered: locked and
// system accounts left out, the real name as the full name (the account
// name where it has none), sorted by uid, and administrators by the one
// rule of this machine (root is one).
TEST(PurgoAccounts, AccountsServiceListsTheAccountsWhereItRuns) {
  PrivateBus bus("DBUS_SYSTEM_BUS_ADDRESS");
  if (!bus.why_not().empty()) GTEST_SKIP() << "no private D-Bus system bus here: " << bus.why_not();
  FakeAccountsService service(bus.address(),
                              {
                                  {"/org/freedesktop/Accounts/User4711", "vp-dir-ann", "Ann Example", 4711, false, false},
                                  {"/org/freedesktop/Accounts/User4712", "vp-dir-locked", "Locked Out", 4712, true, false},
                                  {"/org/freedesktop/Accounts/User120", "vp-dir-daemon", "", 120, false, true},
                                  {"/org/freedesktop/Accounts/User0", "root", "", 0, false, false},
                                  {"/org/freedesktop/Accounts/User3000", "vp-dir-bo", "", 3000, false, false},
                              });
  ASSERT_EQ(service.error(), "");
  EXPECT_EQ(names(login_accounts()),
            (std::vector<std::string>{"root|root|0|admin", "vp-dir-bo|vp-dir-bo|3000", "vp-dir-ann|Ann Example|4711"}));
}

// Where nothing owns the service's name, or there is no system bus at all,
// the password database answers, as before.
TEST(PurgoAccounts, ThePasswordDatabaseAnswersWhereTheServiceDoesNotRun) {
  const auto expected = names(password_database_accounts());
  {
    PrivateBus bus("DBUS_SYSTEM_BUS_ADDRESS");
    if (!bus.why_not().empty()) GTEST_SKIP() << "no private D-Bus system bus here: " << bus.why_not();
    EXPECT_EQ(names(login_accounts()), expected) << "a bus without the service";
  }
  TempDir dir("vp-purgo-nobus");
  const char* old = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
  const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
  ::setenv("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + (dir.path / "no-bus").string()).c_str(), 1);
  EXPECT_EQ(names(login_accounts()), expected) << "no bus";
  if (saved) ::setenv("DBUS_SYSTEM_BUS_ADDRESS", saved->c_str(), 1);
  else ::unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
}

}  // namespace
}  // namespace vp
