// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A small file system on a loop device for forensic tests: made, mounted,
// unmounted and searched byte by byte. Tools are started by argument list,
// never through a shell.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "common/byte_search.h"

namespace vp::fstest {

inline int run_tool(const std::vector<std::string>& argv, std::string* out = nullptr) {
  int pipefd[2] = {-1, -1};
  if (out && ::pipe(pipefd) != 0) return -1;
  pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    int devnull = ::open("/dev/null", O_RDWR);
    ::dup2(devnull, 0);
    ::dup2(out ? pipefd[1] : devnull, 1);
    ::dup2(devnull, 2);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  if (out) {
    ::close(pipefd[1]);
    char buf[512];
    ssize_t n;
    while ((n = ::read(pipefd[0], buf, sizeof buf)) > 0) out->append(buf, static_cast<size_t>(n));
    ::close(pipefd[0]);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline bool have_tool(const std::string& name) {
  if (!name.empty() && name.front() == '/') return ::access(name.c_str(), X_OK) == 0;  // a test program of ours
  for (const char* dir : {"/usr/sbin/", "/usr/bin/", "/sbin/", "/bin/"})
    if (::access((std::string(dir) + name).c_str(), X_OK) == 0) return true;
  return false;
}

enum class FsType { kExt4, kExt4Journal, kVfat, kNtfs, kXfs, kBtrfs, kExfat };

inline const char* fs_name(FsType t) {
  switch (t) {
    case FsType::kExt4: return "ext4";
    case FsType::kExt4Journal: return "ext4_journal";
    case FsType::kVfat: return "vfat";
    case FsType::kNtfs: return "ntfs";
    case FsType::kXfs: return "xfs";
    case FsType::kBtrfs: return "btrfs";
    case FsType::kExfat: return "exfat";
  }
  return "?";
}

class LoopVolume {
 public:
  explicit LoopVolume(FsType t) : LoopVolume(t, "vp-fs") {}
  virtual ~LoopVolume() {
    unmount();
    detach();
    std::error_code ec;
    // VP_FS_KEEP=1 keeps the image for a closer look after a failure.
    if (!work_.empty() && std::getenv("VP_FS_KEEP") == nullptr) std::filesystem::remove_all(work_, ec);
  }
  LoopVolume(const LoopVolume&) = delete;
  LoopVolume& operator=(const LoopVolume&) = delete;

  // Empty on success, else why this machine cannot give the volume.
  std::string create(uint64_t megabytes = 48) {
    if (::geteuid() != 0) return "needs root for loop devices and mounts";
    if (::access("/dev/loop-control", F_OK) != 0) return "no loop device support (/dev/loop-control)";
    const bool in_kernel = type_ != FsType::kVfat && type_ != FsType::kNtfs && type_ != FsType::kExfat;
    const char* mk = mkfs_tool(type_);
    if (!have_tool(mk)) return std::string(mk) + " not installed";
    if (type_ == FsType::kVfat && !have_tool("fusefat")) return "fusefat not installed";
    if (type_ == FsType::kNtfs && !have_tool("ntfs-3g")) return "ntfs-3g not installed";
    if (type_ == FsType::kExfat && !have_tool("mount.exfat-fuse")) return "exfat-fuse not installed";
    if (!in_kernel && ::access("/dev/fuse", F_OK) != 0) return "no /dev/fuse";
    // btrfs refuses devices below about 109 MiB.
    if (type_ == FsType::kBtrfs && megabytes < kBtrfsMinimumMegabytes) megabytes = kBtrfsMinimumMegabytes;
    std::string tmpl = "/tmp/" + scratch_prefix_ + "-XXXXXX";
    if (::mkdtemp(tmpl.data()) == nullptr) return "cannot make a scratch folder";
    work_ = tmpl;
    image_ = work_ + "/image";
    mount_point_ = work_ + "/mnt";
    std::filesystem::create_directories(mount_point_);
    {
      std::ofstream(image_, std::ios::binary).close();
      std::filesystem::resize_file(image_, megabytes << 20);
    }
    if (run_tool(mkfs_command(image_)) != 0) return std::string("cannot make the file system (") + mk + ")";
    megabytes_ = megabytes;
    std::string dev;
    if (run_tool({"losetup", "-f", "--show", image_}, &dev) != 0 || dev.empty()) return "losetup could not attach";
    while (!dev.empty() && (dev.back() == '\n' || dev.back() == ' ')) dev.pop_back();
    device_ = dev;
    return mount();
  }

  std::string mount() {
    int rc = -1;
    switch (type_) {
      case FsType::kExt4:
      case FsType::kExt4Journal:
      case FsType::kXfs:
      case FsType::kBtrfs:
        rc = mount_options_.empty() ? run_tool({"mount", device_, mount_point_})
                                    : run_tool({"mount", "-o", mount_options_, device_, mount_point_});
        break;
      case FsType::kVfat: rc = run_tool({"fusefat", "-o", "rw+", device_, mount_point_}); break;
      case FsType::kNtfs: rc = run_tool({"ntfs-3g", device_, mount_point_}); break;
      case FsType::kExfat: rc = run_tool({"mount.exfat-fuse", device_, mount_point_}); break;
    }
    if (rc != 0) return std::string("cannot mount ") + fs_name(type_) + " on " + device_;
    mounted_ = true;
    return {};
  }

  void unmount() {
    if (!mounted_) return;
    ::sync();
    if (type_ == FsType::kVfat || type_ == FsType::kExfat) {
      run_tool({"fusermount", "-u", mount_point_});
    } else {
      run_tool({"umount", mount_point_});
    }
    mounted_ = false;
    ::sync();
    // The loop device may still hold cached blocks of the image.
    if (!device_.empty()) {
      int fd = ::open(device_.c_str(), O_RDONLY);
      if (fd >= 0) {
        ::fsync(fd);
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        ::close(fd);
      }
    }
  }

  void detach() {
    if (device_.empty()) return;
    run_tool({"losetup", "-d", device_});
    device_.clear();
  }

  // The raw bytes of the image, read after an unmount.
  std::string raw() const {
    std::string out(static_cast<size_t>(std::filesystem::file_size(image_)), '\0');
    std::ifstream in(image_, std::ios::binary);
    in.read(out.data(), static_cast<std::streamsize>(out.size()));
    out.resize(static_cast<size_t>(in.gcount()));
    return out;
  }

  // Options of the next mount (ext4 and btrfs), e.g. "nodatacow".
  void set_mount_options(std::string options) { mount_options_ = std::move(options); }

  const std::string& mount_point() const { return mount_point_; }
  uint64_t megabytes() const { return megabytes_; }
  const std::string& device() const { return device_; }
  std::string operator/(const std::string& rel) const { return mount_point_ + "/" + rel; }
  FsType type() const { return type_; }

 protected:
  // `scratch_prefix` names the folder under /tmp that holds the image.
  LoopVolume(FsType t, std::string scratch_prefix) : type_(t), scratch_prefix_(std::move(scratch_prefix)) {}

  // The command that makes the file system on `image`: each tool's own
  // defaults here.
  virtual std::vector<std::string> mkfs_command(const std::string& image) const {
    switch (type_) {
      // No journal: metadata copies in a journal are out of reach of any
      // file-level eraser (reported separately), and would hide what this
      // test is about.
      case FsType::kExt4: return {"mkfs.ext4", "-q", "-F", "-b", "4096", "-O", "^has_journal", image};
      case FsType::kExt4Journal: return {"mkfs.ext4", "-q", "-F", "-b", "4096", image};
      case FsType::kVfat: return {"mkfs.vfat", image};
      case FsType::kNtfs: return {"mkntfs", "-q", "-F", "-f", image};
      // mkfs.xfs refuses volumes below 300 MB unless it is run by the xfs
      // test suite, which the three variables below tell it (run_tool
      // passes them to the tool only); small images keep these tests quick.
      case FsType::kXfs: return {"env", "TEST_DIR=1", "TEST_DEV=1", "QA_CHECK_FS=1", "mkfs.xfs", "-q", "-f", image};
      // Data written once (single), so that a copy found in the image is
      // one the file system left, not a mirror of a live one.
      case FsType::kBtrfs: return {"mkfs.btrfs", "-q", "-f", "-d", "single", image};
      case FsType::kExfat: return {"mkfs.exfat", image};
    }
    return {};
  }

  static constexpr uint64_t kBtrfsMinimumMegabytes = 128;

  static const char* mkfs_tool(FsType t) {
    switch (t) {
      case FsType::kExt4:
      case FsType::kExt4Journal: return "mkfs.ext4";
      case FsType::kVfat: return "mkfs.vfat";
      case FsType::kNtfs: return "mkntfs";
      case FsType::kXfs: return "mkfs.xfs";
      case FsType::kBtrfs: return "mkfs.btrfs";
      case FsType::kExfat: return "mkfs.exfat";
    }
    return "?";
  }

 private:
  FsType type_;
  std::string scratch_prefix_;
  std::string work_, image_, mount_point_, device_, mount_options_;
  uint64_t megabytes_ = 0;
  bool mounted_ = false;
};

// The image is searched by the same core as purgo-search, so that what
// these tests find is what a user checking a disk finds.
inline bool raw_contains(const std::string& raw, const std::string& needle) {
  return !find_all(raw, {needle}).empty();
}

// Offset of the first copy, -1 when none.
inline long long raw_find(const std::string& raw, const std::string& needle) {
  const std::vector<ByteMatch> hits = find_all(raw, {needle});
  return hits.empty() ? -1 : static_cast<long long>(hits.front().offset);
}

// `size` bytes of `marker` repeated: a file whose every block is found again.
inline std::string filled(const std::string& marker, size_t size) {
  std::string s;
  while (s.size() < size) s += marker;
  s.resize(size);
  return s;
}

inline void write_file(const std::string& path, const std::string& data) {
  std::ofstream(path, std::ios::binary) << data;
}

inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace vp::fstest
