// SPDX-License-Identifier: GPL-3.0-or-later
// The switch of the permissions for an account that is not root: pkexec
// runs "/usr/bin/purgo --permissions=on|off", and its exit code is the
// outcome (126 and 127 are pkexec's own: dismissed, refused, impossible).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <string>

#include "../support/temp_dir.h"
#include "app/permissions_switch.h"

namespace vp::purgo {
namespace {

// A pkexec path that does not exist gives no_pkexec before anything is run.
TEST(PermissionSwitch, PkexecsExitCodeIsTheOutcome) {
  test_support::TempDir dir("vp-permission-switch");
  EXPECT_EQ(switch_permissions_elevated(true, {(dir.path / "no-pkexec").string(), "/usr/bin/purgo"}).outcome,
            ElevatedSwitch::no_pkexec);
  struct Case {
    int code;
    bool on;
    ElevatedSwitch::Outcome outcome;
  };
  const Case cases[] = {{0, true, ElevatedSwitch::done},        {0, false, ElevatedSwitch::done},
                        {126, true, ElevatedSwitch::cancelled}, {127, false, ElevatedSwitch::cancelled},
                        {1, true, ElevatedSwitch::failed},      {23, true, ElevatedSwitch::failed}};
  const auto pkexec = dir.path / "pkexec";
  const auto args = dir.path / "args";
  for (const Case& c : cases) {
    // A fake pkexec writes each argument it receives on its own line to args, then exits with the
    // case's code. This checks both the command line passed to pkexec and the mapping of codes: 0
    // is done, 126 and 127 are cancelled, and any other code fails.
    std::ofstream(pkexec) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << args.string() << "'\nexit " << c.code << "\n";
    ::chmod(pkexec.c_str(), 0700);
    int pumped = 0;
    // The callback given as the third argument only counts its calls; no assertion uses the count.
    const ElevatedSwitch r = switch_permissions_elevated(c.on, {pkexec.string(), "/usr/bin/purgo"}, [&] { ++pumped; });
    EXPECT_EQ(r.outcome, c.outcome) << c.code;
    if (c.outcome == ElevatedSwitch::failed) {
      EXPECT_EQ(r.detail, "exit code " + std::to_string(c.code));
    }
    std::ifstream in(args);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}),
              std::string("/usr/bin/purgo\n--permissions=") + (c.on ? "on" : "off") + "\n");
  }
}

// Only lowercase "on" and "off", exactly, are accepted; any other spelling, extra text or an empty
// string gives no value.
TEST(PermissionSwitch, OnlyOnOrOff) {
  EXPECT_EQ(permissions_argument("on"), std::optional<bool>(true));
  EXPECT_EQ(permissions_argument("off"), std::optional<bool>(false));
  for (const char* bad : {"", "ON", "Off", "1", "yes", "on ", "on,off"})
    EXPECT_EQ(permissions_argument(bad), std::nullopt) << bad;
}

}  // namespace
}  // namespace vp::purgo
