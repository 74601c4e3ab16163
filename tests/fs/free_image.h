// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Loop images for the free-space and slack forensic tests: the fixture of
// fs_volume_fixture.h plus what these tests need besides: a fixed cluster
// of 4096 bytes on every file system (so a file's tail can be planted in the
// raw image), raw writes while unmounted, and a run as an ordinary user.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "fs_volume_fixture.h"
#include "../support/reachable_tree.h"

namespace vp::freetest {

using fstest::FsType;
using fstest::raw_contains;
using fstest::raw_find;
using fstest::run_tool;

inline constexpr uint64_t kCluster = 4096;

class Image : public fstest::LoopVolume {
 public:
  explicit Image(FsType t, std::vector<std::string> mkfs_extra = {})
      : LoopVolume(t, "vp-free"), extra_(std::move(mkfs_extra)) {}

  std::string create(uint64_t megabytes = 32) { return LoopVolume::create(megabytes); }

  // Writes bytes straight into the image (unmounted only), through the loop
  // device so that its cache cannot hide them.
  bool write_raw(uint64_t offset, const std::string& bytes) const {
    int fd = ::open(device().c_str(), O_WRONLY);
    if (fd < 0) return false;
    bool ok = ::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset)) == static_cast<ssize_t>(bytes.size());
    ::fsync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
    return ok;
  }

 protected:
  // Clusters of 4096 bytes everywhere; `mkfs_extra` goes to mkfs.ext4, and
  // replaces the cluster options of mkfs.vfat and mkfs.exfat.
  std::vector<std::string> mkfs_command(const std::string& image) const override {
    switch (type()) {
      case FsType::kExt4: {
        std::vector<std::string> argv = {"mkfs.ext4", "-q", "-F", "-b", "4096", "-O", "^has_journal"};
        argv.insert(argv.end(), extra_.begin(), extra_.end());
        argv.push_back(image);
        return argv;
      }
      case FsType::kVfat: {
        std::vector<std::string> argv = {"mkfs.vfat"};
        if (extra_.empty()) argv.insert(argv.end(), {"-S", "512", "-s", "8"});
        argv.insert(argv.end(), extra_.begin(), extra_.end());
        argv.push_back(image);
        return argv;
      }
      case FsType::kNtfs: return {"mkntfs", "-q", "-F", "-f", "-c", "4096", image};
      case FsType::kExfat: {
        std::vector<std::string> argv = {"mkfs.exfat"};
        if (extra_.empty()) argv.insert(argv.end(), {"-c", "4096"});
        argv.insert(argv.end(), extra_.begin(), extra_.end());
        argv.push_back(image);
        return argv;
      }
      default: return LoopVolume::mkfs_command(image);
    }
  }

 private:
  std::vector<std::string> extra_;
};

inline void write_bytes(const std::string& path, const std::string& data) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << data;
}

inline std::string read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// `n` bytes of a marker repeated.
inline std::string repeated(const std::string& marker, size_t n) {
  std::string s;
  while (s.size() < n) s += marker;
  s.resize(n);
  return s;
}

// UTF-16LE form of an ASCII text, as long FAT names and NTFS names store it.
inline std::string utf16(const std::string& ascii) {
  std::string s;
  for (char c : ascii) {
    s.push_back(c);
    s.push_back('\0');
  }
  return s;
}

// Runs `body` in a child process as an ordinary user (nobody); its exit
// code comes back. The child never returns into the test framework.
inline int as_ordinary_user(const std::function<int()>& body) {
  pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    if (!test_support::make_tree_reachable()) ::_exit(98);
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(99);
    ::_exit(body());
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace vp::freetest
