// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the loop-device tests of the disk wiper share: console runs in-process
// with scripted answers, a partitioned GPT image on a loop device, and the
// tools the machine must have for them.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "../fs/fs_volume_fixture.h"
#include "../support/temp_dir.h"
#include "diskwiper/console.h"
#include "diskwiper/options.h"
#include "wipe/method_list.h"

namespace vp::disk::disk_test {

namespace sfs = std::filesystem;
using fstest::run_tool;
using test_support::TempDir;

inline std::string trimmed(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

inline std::string slurp(const std::string& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

inline void plant(const std::string& path, uint64_t offset, const std::string& bytes) {
  std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
  f.seekp(static_cast<std::streamoff>(offset));
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A console run in-process, with scripted answers and its output kept.
struct ConsoleRun {
  int code = -1;
  std::string out, err;
};

// `adjust` changes the run's input and output further (keys, ...).
inline ConsoleRun run(const std::vector<std::string>& args, std::deque<std::string> answers, MethodList* methods = nullptr,
                      const std::function<void(ConsoleIo&)>& adjust = {}) {
  MethodList defaults;
  ConsoleIo io;
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  io.out = out;
  io.err = err;
  io.read_line = [&answers]() -> std::optional<std::string> {
    if (answers.empty()) return std::nullopt;
    std::string a = answers.front();
    answers.pop_front();
    return a;
  };
  if (adjust) adjust(io);
  ConsoleRun r;
  r.code = run_console_with(args, io, methods ? *methods : defaults, TFSOptions{});
  for (auto [f, s] : {std::pair{out, &r.out}, std::pair{err, &r.err}}) {
    std::rewind(f);
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s->append(buf, n);
    std::fclose(f);
  }
  return r;
}

inline std::string machine_lacks() {
  if (::geteuid() != 0) return "needs root for loop devices";
  if (::access("/dev/loop-control", F_OK) != 0) return "no loop device support";
  for (const char* t : {"sfdisk", "partx", "losetup", "mkfs.ext4"})
    if (!fstest::have_tool(t)) return std::string(t) + " not installed";
  return {};
}

// A GPT image on a loop device with three partitions and gaps between them.
class PartitionedDisk {
 public:
  ~PartitionedDisk() {
    if (!mounted_.empty()) run_tool({"umount", mounted_});
    detach();
  }
  // With `image_file`: attach that image again as it is (no new table).
  std::string create(const TempDir& dir, const std::string& image_file = {}) {
    image_ = image_file.empty() ? (dir.path / "disk.img").string() : image_file;
    if (!image_file.empty()) return attach();
    std::ofstream(image_).close();
    sfs::resize_file(image_, kSize);
    // 1 MiB gaps before, between and after the partitions.
    const std::string table = "label: gpt\nstart=2048, size=8192\nstart=12288, size=8192\nstart=22528, size=16384\n";
    const std::string table_file = (dir.path / "table").string();
    std::ofstream(table_file) << table;
    if (run_tool({"sh", "-c", "sfdisk -q " + image_ + " < " + table_file}) != 0) return "sfdisk failed";
    return attach();
  }
  std::string attach() {
    std::string dev;
    if (run_tool({"losetup", "-f", "--show", image_}, &dev) != 0) return "losetup failed";
    dev_ = trimmed(dev);
    if (run_tool({"partx", "-a", dev_}) != 0) return "partx could not add the partitions";
    for (int i = 0; i < 50 && ::access(part(3).c_str(), F_OK) != 0; ++i) ::usleep(100000);
    if (::access(part(3).c_str(), F_OK) != 0) return "no partition device nodes";
    return {};
  }
  void detach() {
    if (dev_.empty()) return;
    run_tool({"partx", "-d", dev_});
    run_tool({"losetup", "-d", dev_});
    dev_.clear();
  }
  std::string part(int n) const { return dev_ + "p" + std::to_string(n); }
  // Where partition `n` (1 to 3) starts in the image, in bytes.
  static constexpr uint64_t part_start(int n) { return 512ull * (n == 1 ? 2048 : n == 2 ? 12288 : 22528); }
  // Writes each marker into the image at its byte offset, with the loop
  // device detached so that no cache of it hides them, then attaches it
  // again; empty, or why it could not.
  std::string replant(const std::vector<std::pair<uint64_t, std::string>>& markers) {
    detach();
    for (const auto& [offset, text] : markers) plant(image_, offset, text);
    return attach();
  }
  // A fresh ext4 on partition `n`, mounted under `dir`; its mount point.
  std::string mount_ext4(int n, const TempDir& dir) {
    EXPECT_EQ(run_tool({"mkfs.ext4", "-q", "-F", part(n)}), 0);
    const std::string mnt = (dir.path / "mnt").string();
    sfs::create_directories(mnt);
    EXPECT_EQ(run_tool({"mount", part(n), mnt}), 0);
    mounted_ = mnt;
    return mnt;
  }
  const std::string& dev() const { return dev_; }
  const std::string& image() const { return image_; }
  std::string mounted_;
  static constexpr uint64_t kSize = 24ull << 20;  // 49152 sectors

 private:
  std::string image_, dev_;
};

}  // namespace vp::disk::disk_test
