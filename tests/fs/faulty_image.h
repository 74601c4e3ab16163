// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A block device with real I/O errors on chosen offsets: the image served by
// the faulty_disk FUSE program, a loop device over it. Shared by the file
// passes' and the disk wiper's error cases.
//
// The loop device runs in direct I/O mode. In its default (buffered) mode
// the kernel's loop driver completes a write request as a success when the
// file under it writes only part of it: FUSE cuts one request into several
// writes, the first ones land, the failing one ends the transfer short, and
// the rest of the request is silently lost. Direct mode reports the failed
// request. The program cuts every transfer into small writes, so that the
// cut happens on every run and not only when the machine is loaded.
#ifdef VP_FAULTY_DISK
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "fs_volume_fixture.h"

namespace vp::fstest {

class FaultyImage {
 public:
  FaultyImage() = default;
  FaultyImage(const FaultyImage&) = delete;
  FaultyImage& operator=(const FaultyImage&) = delete;
  ~FaultyImage() {
    if (!loop_.empty()) run_tool({"losetup", "-d", loop_});
    if (fuse_up_) run_tool({"fusermount3", "-u", fuse_});
    std::error_code ec;
    if (!work_.empty()) std::filesystem::remove_all(work_, ec);
  }

  // An image of `bytes` bytes, every byte `fill`. Empty on success, else why
  // the machine cannot give it.
  std::string create(uint64_t bytes, char fill = '\0') {
    if (::geteuid() != 0) return "needs root for loop devices";
    if (::access("/dev/fuse", F_OK) != 0) return "no /dev/fuse";
    if (::access("/dev/loop-control", F_OK) != 0) return "no loop device support";
    if (!have_tool("fusermount3")) return "fusermount3 not installed (fuse3)";
    std::string tmpl = "/tmp/vp-faulty-XXXXXX";
    if (::mkdtemp(tmpl.data()) == nullptr) return "no scratch folder";
    work_ = tmpl;
    fuse_ = work_ + "/fuse";
    backing_ = work_ + "/backing";
    std::filesystem::create_directories(fuse_);
    {
      std::ofstream f(backing_, std::ios::binary);
      const std::string block(1 << 16, fill);
      for (uint64_t done = 0; done < bytes; done += block.size())
        f.write(block.data(), static_cast<std::streamsize>(std::min<uint64_t>(block.size(), bytes - done)));
    }
    if (run_tool({VP_FAULTY_DISK, backing_, fuse_}) != 0) return "the faulty disk program could not mount";
    fuse_up_ = true;
    std::string dev;
    if (run_tool({"losetup", "--direct-io=on", "-f", "--show", fuse_ + "/disk"}, &dev) != 0 || dev.empty())
      return "losetup could not attach the faulty image";
    while (!dev.empty() && (dev.back() == '\n' || dev.back() == ' ')) dev.pop_back();
    loop_ = dev;
    std::string dio;
    std::ifstream(std::string("/sys/block/") + loop_.substr(loop_.rfind('/') + 1) + "/loop/dio") >> dio;
    if (dio != "1") return "the loop device refuses direct I/O over the faulty image (its failed writes could be lost)";
    return {};
  }

  // "w START LENGTH" (fail writes), "r START LENGTH" (fail reads) or "0".
  void fail(const std::string& what) const { std::ofstream(fuse_ + "/ctl") << what << "\n"; }
  // Transfers failed so far.
  uint64_t failures() const {
    std::ifstream in(fuse_ + "/ctl");
    uint64_t n = 0;
    in >> n;
    return n;
  }
  const std::string& dev() const { return loop_; }
  const std::string& backing() const { return backing_; }
  const std::string& work() const { return work_; }

 private:
  std::string work_, fuse_, backing_, loop_;
  bool fuse_up_ = false;
};

}  // namespace vp::fstest
#endif
