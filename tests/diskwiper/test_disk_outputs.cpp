// SPDX-License-Identifier: GPL-3.0-or-later
// The files a run writes for a person (the report and the PDF certificate):
// only ever regular files, checked before anything is wiped; and the
// certificate only for a wipe that completed.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <sstream>

#include "../fs/faulty_image.h"
#include "common/byte_search.h"
#include "disk_fixture.h"
#include "diskwiper/ui/certificate.h"
#include "../support/reachable_tree.h"

namespace vp::disk {
namespace {

using namespace disk_test;

constexpr uint64_t kP3 = 22528 * 512ull;

// The console run as the program wires it: with the PDF writer.
ConsoleRun run_with_pdf(const std::vector<std::string>& args, std::deque<std::string> answers) {
  return run(args, std::move(answers), nullptr, [](ConsoleIo& io) { io.write_certificate = write_certificate_pdf; });
}
constexpr int kNobody = 65534;

std::string marked_disk(TempDir& dir, PartitionedDisk& disk) {
  if (std::string why = disk.create(dir); !why.empty()) return why;
  disk.detach();
  plant(disk.image(), kP3 + 11, "MARKER-P3");
  return disk.create(dir, disk.image());
}

// A loop device over a small file holding a marker: another disk a report
// name could point at.
class OtherDisk {
 public:
  ~OtherDisk() {
    if (!dev_.empty()) run_tool({"losetup", "-d", dev_});
  }
  std::string create(const TempDir& dir) {
    file_ = (dir.path / "other.img").string();
    std::ofstream(file_) << std::string(1 << 20, 'o') << "MARKER-OTHER-DISK";
    std::string dev;
    if (run_tool({"losetup", "-f", "--show", file_}, &dev) != 0) return "losetup failed";
    dev_ = trimmed(dev);
    return {};
  }
  const std::string& dev() const { return dev_; }
  const std::string& file() const { return file_; }

 private:
  std::string file_, dev_;
};

// Runs `argv` as nobody; its exit code.
int as_nobody(const std::vector<std::string>& argv) {
  std::vector<std::string> all = {test_support::reach_as_program(), "/usr/bin/setpriv", "--reuid=65534",
                                  "--regid=65534", "--clear-groups"};
  all.insert(all.end(), argv.begin(), argv.end());
  return run_tool(all);
}

// A report, certificate or JSON name that is a device, a FIFO, a socket, a folder
// or a link another account planted in a shared sticky folder is refused
// with its reason before the wipe starts: the disk keeps its marker, and the
// target keeps what it had.
TEST(DiskOutputs, ANameThatIsNoRegularFileIsRefusedBeforeAnyWipe) {
  if (std::string why = machine_lacks(); !why.empty()) GTEST_SKIP() << why;
  if (!fstest::have_tool("setpriv")) GTEST_SKIP() << "setpriv (util-linux) not installed";
  TempDir dir("vp-disk-out");
  ::chmod(dir.path.c_str(), 0755);
  PartitionedDisk disk;
  if (std::string why = marked_disk(dir, disk); !why.empty()) GTEST_SKIP() << why;
  OtherDisk other;
  if (std::string why = other.create(dir); !why.empty()) GTEST_SKIP() << why;

  const std::string fifo = (dir.path / "fifo").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string sock = (dir.path / "sock").string();
  const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(s, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", sock.c_str());
  ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  const std::string folder = (dir.path / "folder").string();
  sfs::create_directories(folder);
  // A /tmp-like folder: everyone may write, the sticky bit set. Another
  // account plants a link there to a file of root's.
  const std::string shared = (dir.path / "shared").string();
  sfs::create_directories(shared);
  ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
  const std::string roots = (dir.path / "roots-file").string();
  std::ofstream(roots) << "ROOTS OWN CONTENT";
  const std::string link = shared + "/report.txt";
  ASSERT_EQ(as_nobody({"ln", "-s", roots, link}), 0);
  struct stat ls {};
  ASSERT_EQ(::lstat(link.c_str(), &ls), 0);
  ASSERT_EQ(ls.st_uid, static_cast<uid_t>(kNobody));
  // A regular file another account put into the shared folder.
  const std::string foreign = shared + "/theirs.txt";
  ASSERT_EQ(as_nobody({"sh", "-c", "echo THEIRS > " + foreign}), 0);

  struct Case {
    std::string target, reason;
  } cases[] = {
      {other.dev(), "a device, FIFO or socket"},
      {fifo, "a device, FIFO or socket"},
      {sock, "a device, FIFO or socket"},
      {folder, "a folder"},
      {link, "a symbolic link"},
      {foreign, "a file another account owns"},
  };
  const std::string good_report = (dir.path / "good-report.txt").string();
  for (const Case& c : cases) {
    for (const char* as : {"/R", "--pdf=", "--json="}) {
      SCOPED_TRACE(c.target + " as " + as);
      const std::vector<std::string> args =
          std::string(as) == "/R"
              ? std::vector<std::string>{"--console", "--yes", "--loop", "/R" + c.target, disk.part(3)}
              : std::vector<std::string>{"--console", "--yes", "--loop", "/R" + good_report, as + c.target,
                                         disk.part(3)};
      const ConsoleRun r = run_with_pdf(args, {});
      EXPECT_EQ(r.code, kExitRefused) << r.out << r.err;
      EXPECT_NE(r.err.find("Refused as an output file, nothing was wiped: " + c.target + " (" + c.reason),
                std::string::npos)
          << r.err;
      EXPECT_EQ(r.out.find("Wiping"), std::string::npos) << r.out;
      EXPECT_FALSE(sfs::exists(good_report));
    }
  }
  disk.detach();
  EXPECT_FALSE(find_all(slurp(disk.image()), {"MARKER-P3"}).empty()) << "the disk was wiped";
  EXPECT_FALSE(find_all(slurp(other.file()), {"MARKER-OTHER-DISK"}).empty()) << "the other disk was written";
  EXPECT_EQ(slurp(roots), "ROOTS OWN CONTENT");
  EXPECT_TRUE(sfs::is_symlink(link));
  EXPECT_EQ(slurp(foreign), "THEIRS\n");
  ::close(s);
}

// A regular file of one's own is replaced, a new name is made; the
// certificate is a PDF at the name given.
TEST(DiskOutputs, ARegularFileOrANewNameTakesTheReportAndTheCertificate) {
  if (std::string why = machine_lacks(); !why.empty()) GTEST_SKIP() << why;
  TempDir dir("vp-disk-out");
  PartitionedDisk disk;
  if (std::string why = marked_disk(dir, disk); !why.empty()) GTEST_SKIP() << why;
  const std::string report = (dir.path / "report.txt").string();
  std::ofstream(report) << "OLD REPORT";
  const std::string pdf = (dir.path / "new" / "certificate.pdf").string();
  sfs::create_directories(dir.path / "new");
  const std::string json = (dir.path / "new" / "run.json").string();
  const ConsoleRun r = run_with_pdf(
      {"--console", "--yes", "--loop", "/R" + report, "--pdf=" + pdf, "--json=" + json, disk.part(3)}, {});
  EXPECT_EQ(r.code, kExitWiped) << r.out << r.err;
  // The confirmation names the kind of storage; a loop device has no drive
  // of its own to ask, only the block layer's discard to offer.
  EXPECT_NE(r.out.find("Storage: loop device over an image file"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Drive's own erase: discard (choose"), std::string::npos) << r.out;
  const std::string text = slurp(report);
  EXPECT_EQ(text.find("OLD REPORT"), std::string::npos);
  EXPECT_NE(text.find("WIPE COMPLETED at"), std::string::npos) << text;
  EXPECT_EQ(slurp(pdf).rfind("%PDF", 0), 0u);
  // The facts for programs: one JSON object that a JSON reader takes.
  std::string facts;
  ASSERT_EQ(run_tool({"python3", "-c",
                      "import json,sys; r=json.load(open(sys.argv[1])); d=r['devices'][0];"
                      "print(r['outcome'], r['exit_code'], d['path'], d['outcome'], d['size_bytes'], d['sectors'],"
                      " d['sector_size'], d['verification'].replace(' ', '_'), len(r['method']['passes']),"
                      " int(r['started'] <= r['ended']))",
                      json},
                     &facts),
            0)
      << slurp(json);
  std::istringstream in(facts);
  std::string outcome, path, device_outcome, verification;
  long long code = -1, size = 0, sectors = 0, sector = 0, passes = 0, ordered = 0;
  in >> outcome >> code >> path >> device_outcome >> size >> sectors >> sector >> verification >> passes >> ordered;
  EXPECT_EQ(outcome, "wiped") << facts;
  EXPECT_EQ(code, kExitWiped);
  EXPECT_EQ(path, disk.part(3));
  EXPECT_EQ(device_outcome, "wiped");
  EXPECT_GT(size, 0);
  EXPECT_EQ(size, sectors * sector);
  EXPECT_EQ(verification, "not_asked");  // the built-in method reads nothing back
  EXPECT_GE(passes, 1);
  EXPECT_EQ(ordered, 1);
  disk.detach();
  EXPECT_TRUE(find_all(slurp(disk.image()), {"MARKER-P3"}).empty());
}

// A wipe the person stopped and one that failed write no certificate; the
// report says how each ended.
TEST(DiskOutputs, NoCertificateForAWipeThatDidNotComplete) {
  if (std::string why = machine_lacks(); !why.empty()) GTEST_SKIP() << why;
  TempDir dir("vp-disk-out");
  {
    PartitionedDisk disk;
    if (std::string why = marked_disk(dir, disk); !why.empty()) GTEST_SKIP() << why;
    const std::string report = (dir.path / "stopped.txt").string(), pdf = (dir.path / "stopped.pdf").string();
    // /K asks after the first partition; abort stops the run.
    const ConsoleRun r = run_with_pdf(
        {"--console", "--loop", "/K", "/R" + report, "--pdf=" + pdf, "--json=" + (dir.path / "stopped.json").string(),
         disk.part(1), disk.part(3)},
        {"yes", "abort"});
    EXPECT_EQ(r.code, kExitAborted) << r.out << r.err;
    EXPECT_FALSE(sfs::exists(pdf));
    // The record for programs says the same: aborted, the first partition
    // wiped, the second stopped before its first block.
    const std::string json = slurp(dir.path / "stopped.json");
    for (const char* s : {"\"outcome\":\"aborted\"", "\"exit_code\":2"})
      EXPECT_NE(json.find(s), std::string::npos) << s << " not in " << json;
    const std::size_t first = json.find("\"path\":\"" + disk.part(1) + "\""), second = json.find("\"path\":\"" + disk.part(3) + "\"");
    ASSERT_NE(first, std::string::npos) << json;
    ASSERT_NE(second, std::string::npos) << json;
    EXPECT_NE(json.substr(first, second - first).find("\"outcome\":\"wiped\""), std::string::npos) << json;
    EXPECT_NE(json.substr(second).find("\"outcome\":\"aborted\""), std::string::npos) << json;
    EXPECT_NE(r.err.find("No certificate was written: the wipe did not complete"), std::string::npos) << r.err;
    const std::string text = slurp(report);
    EXPECT_NE(text.find("WIPE STOPPED before it completed at"), std::string::npos) << text;
    EXPECT_EQ(text.find("WIPE COMPLETED"), std::string::npos) << text;
  }
#ifdef VP_FAULTY_DISK
  fstest::FaultyImage faulty;
  if (std::string why = faulty.create(8ull << 20, 'O'); !why.empty()) GTEST_SKIP() << why;
  faulty.fail("w 1048576 4096");
  const std::string report = (dir.path / "failed.txt").string(), pdf = (dir.path / "failed.pdf").string();
  // /W: every error is skipped without a question; the run goes to its end.
  const ConsoleRun r = run_with_pdf({"--console", "--yes", "--loop", "/W", "/R" + report, "--pdf=" + pdf, faulty.dev()}, {});
  faulty.fail("0");
  EXPECT_EQ(r.code, kExitNotWiped) << r.out << r.err;
  EXPECT_FALSE(sfs::exists(pdf));
  EXPECT_NE(r.err.find("No certificate was written: the wipe did not complete"), std::string::npos) << r.err;
  const std::string text = slurp(report);
  EXPECT_NE(text.find("WIPE FAILED (not completed) at"), std::string::npos) << text;
  EXPECT_EQ(text.find("WIPE COMPLETED"), std::string::npos) << text;
#else
  GTEST_SKIP() << "the faulty disk program is not built: the failed case did not run";
#endif
}

// An account that may not write the device hears so before it is asked to
// type yes, and nothing is written.
TEST(DiskOutputs, AnAccountThatCannotWriteTheDeviceIsRefusedBeforeTheQuestion) {
  if (std::string why = machine_lacks(); !why.empty()) GTEST_SKIP() << why;
  if (!fstest::have_tool("setpriv")) GTEST_SKIP() << "setpriv (util-linux) not installed";
  TempDir dir("vp-disk-out");
  PartitionedDisk disk;
  if (std::string why = marked_disk(dir, disk); !why.empty()) GTEST_SKIP() << why;
  const sfs::path home = dir.path / "home";
  sfs::create_directories(home);
  ASSERT_EQ(::chown(home.c_str(), kNobody, kNobody), 0);
  sfs::permissions(dir.path, sfs::perms::owner_all | sfs::perms::others_exec | sfs::perms::group_exec);
  std::string said;
  const int code = run_tool({test_support::reach_as_program(), "/usr/bin/setpriv", "--reuid=65534", "--regid=65534",
                             "--clear-groups", "env", "HOME=" + home.string(),
                             "XDG_DATA_HOME=" + (home / "data").string(), "sh", "-c",
                             "echo yes | '" + std::string(VP_BINARY_DIR) + "/bin/blankora' --console --loop " +
                                 disk.part(3) + " 2>&1; echo \"exit $?\""},
                            &said);
  ASSERT_EQ(code, 0) << said;
  EXPECT_NE(said.find("Writing to this device needs root (run blankora with sudo), refused: " + disk.part(3)),
            std::string::npos) << said;
  EXPECT_EQ(said.find("Type yes"), std::string::npos) << said;
  EXPECT_NE(said.find("exit " + std::to_string(kExitRefused)), std::string::npos) << said;
  disk.detach();
  EXPECT_FALSE(find_all(slurp(disk.image()), {"MARKER-P3"}).empty()) << "the partition was written";
}

}  // namespace
}  // namespace vp::disk
