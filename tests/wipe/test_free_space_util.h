// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A small tmpfs of its own for tests that fill a volume: filling the
// machine's real /tmp would hurt every other program on it.
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "test_expand_util.h"

namespace vp::testing_support {

class SmallVolume {
 public:
  explicit SmallVolume(const std::string& size = "8m", const std::string& extra = "") {
    if (::geteuid() != 0) {
      why_ = "mounting a tmpfs needs root";
      return;
    }
    if (::mount("tmpfs", dir_.path().c_str(), "tmpfs", 0, ("size=" + size + ",mode=0755" + extra).c_str()) != 0) {
      why_ = std::string("cannot mount a tmpfs here: ") + std::strerror(errno);
      return;
    }
    mounted_ = true;
  }
  ~SmallVolume() {
    if (mounted_) ::umount2(dir_.path().c_str(), MNT_DETACH);
  }
  bool ok() const { return mounted_; }
  const std::string& why() const { return why_; }
  const std::string& path() const { return dir_.path(); }
  std::string operator/(const std::string& rel) const { return dir_ / rel; }
  bool remount_read_only() {
    return ::mount("tmpfs", dir_.path().c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
  }

 private:
  ScratchDir dir_;
  bool mounted_ = false;
  std::string why_;
};

}  // namespace vp::testing_support
