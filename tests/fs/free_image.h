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

namespace vp::freetest {

using fstest::FsType;
using fstest::raw_contains;
using fstest::raw_find;
using fstest::run_tool;

inline constexpr uint64_t kCluster = 4096;

class Image {
 public:
  explicit Image(FsType t, std::vector<std::string> mkfs_extra = {}) : type_(t), extra_(std::move(mkfs_extra)) {}
  ~Image() {
    unmount();
    if (!device_.empty()) run_tool({"losetup", "-d", device_});
    std::error_code ec;
    if (!work_.empty() && std::getenv("VP_FS_KEEP") == nullptr) std::filesystem::remove_all(work_, ec);
  }

  std::string create(uint64_t megabytes = 32) {
    if (::geteuid() != 0) return "needs root for loop devices and mounts";
    if (::access("/dev/loop-control", F_OK) != 0) return "no loop device support";
    const bool ext4 = type_ == FsType::kExt4 || type_ == FsType::kExt4Journal;
    const char* mk = ext4 ? "mkfs.ext4" : type_ == FsType::kVfat ? "mkfs.vfat" : "mkntfs";
    if (!fstest::have_tool(mk)) return std::string(mk) + " not installed";
    if (type_ == FsType::kVfat && !fstest::have_tool("fusefat")) return "fusefat not installed";
    if (type_ == FsType::kNtfs && !fstest::have_tool("ntfs-3g")) return "ntfs-3g not installed";
    if (!ext4 && ::access("/dev/fuse", F_OK) != 0) return "no /dev/fuse";
    char tmpl[] = "/tmp/vp-free-XXXXXX";
    if (::mkdtemp(tmpl) == nullptr) return "cannot make a scratch folder";
    work_ = tmpl;
    image_ = work_ + "/image";
    mount_point_ = work_ + "/mnt";
    std::filesystem::create_directories(mount_point_);
    std::ofstream(image_, std::ios::binary).close();
    std::filesystem::resize_file(image_, megabytes << 20);
    int rc = -1;
    switch (type_) {
      case FsType::kExt4: {
        std::vector<std::string> argv = {"mkfs.ext4", "-q", "-F", "-b", "4096", "-O", "^has_journal"};
        argv.insert(argv.end(), extra_.begin(), extra_.end());
        argv.push_back(image_);
        rc = run_tool(argv);
        break;
      }
      case FsType::kExt4Journal: rc = run_tool({"mkfs.ext4", "-q", "-F", "-b", "4096", image_}); break;
      case FsType::kVfat: rc = run_tool({"mkfs.vfat", "-S", "512", "-s", "8", image_}); break;
      case FsType::kNtfs: rc = run_tool({"mkntfs", "-q", "-F", "-f", "-c", "4096", image_}); break;
    }
    if (rc != 0) return std::string("cannot make the file system (") + mk + ")";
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
      case FsType::kExt4Journal: rc = run_tool({"mount", device_, mount_point_}); break;
      case FsType::kVfat: rc = run_tool({"fusefat", "-o", "rw+", device_, mount_point_}); break;
      case FsType::kNtfs: rc = run_tool({"ntfs-3g", device_, mount_point_}); break;
    }
    if (rc != 0) return std::string("cannot mount ") + fstest::fs_name(type_) + " on " + device_;
    mounted_ = true;
    return {};
  }

  void unmount() {
    if (!mounted_) return;
    ::sync();
    if (type_ == FsType::kVfat) run_tool({"fusermount", "-u", mount_point_});
    else run_tool({"umount", mount_point_});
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

  std::string raw() const {
    std::string out(static_cast<size_t>(std::filesystem::file_size(image_)), '\0');
    std::ifstream in(image_, std::ios::binary);
    in.read(out.data(), static_cast<std::streamsize>(out.size()));
    out.resize(static_cast<size_t>(in.gcount()));
    return out;
  }

  // Writes bytes straight into the image (unmounted only), through the loop
  // device so that its cache cannot hide them.
  bool write_raw(uint64_t offset, const std::string& bytes) const {
    int fd = ::open(device_.c_str(), O_WRONLY);
    if (fd < 0) return false;
    bool ok = ::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset)) == static_cast<ssize_t>(bytes.size());
    ::fsync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
    return ok;
  }

  const std::string& mount_point() const { return mount_point_; }
  const std::string& device() const { return device_; }
  std::string operator/(const std::string& rel) const { return mount_point_ + "/" + rel; }
  FsType type() const { return type_; }

 private:
  FsType type_;
  std::vector<std::string> extra_;
  std::string work_, image_, mount_point_, device_;
  bool mounted_ = false;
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
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(99);
    ::_exit(body());
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace vp::freetest
