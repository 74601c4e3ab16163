// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// An account of its own for one test, made with useradd and removed with
// userdel at the end, so that a test can act as "another user" without
// sharing `nobody` with every other test that runs beside it.
#include <pwd.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "reachable_tree.h"

namespace vp::test_support {

class TestAccount {
 public:
  // `stem` names the account with this process's id appended (at most
  // 32 characters). Empty name() when it could not be made.
  explicit TestAccount(const std::string& stem) {
    if (::geteuid() != 0) return;
    const std::string name = stem + std::to_string(::getpid());
    const std::string cmd = "useradd -M -N -s /usr/sbin/nologin " + name + " >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) return;
    const passwd* pw = ::getpwnam(name.c_str());
    if (pw == nullptr) return;
    name_ = name;
    uid_ = pw->pw_uid;
    gid_ = pw->pw_gid;
  }
  ~TestAccount() {
    if (!name_.empty()) std::system(("userdel " + name_ + " >/dev/null 2>&1").c_str());
  }
  TestAccount(const TestAccount&) = delete;
  TestAccount& operator=(const TestAccount&) = delete;

  const std::string& name() const { return name_; }
  uid_t uid() const { return uid_; }
  gid_t gid() const { return gid_; }
  // The command line that runs a program of the build as this account
  // (setpriv, behind reach_as so that the account reaches the build).
  std::vector<std::string> setpriv() const {
    return {reach_as_program(), "/usr/bin/setpriv", "--reuid=" + std::to_string(uid_),
            "--regid=" + std::to_string(gid_), "--clear-groups"};
  }

 private:
  std::string name_;
  uid_t uid_ = 0;
  gid_t gid_ = 0;
};

}  // namespace vp::test_support
