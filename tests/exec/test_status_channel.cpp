// SPDX-License-Identifier: GPL-3.0-or-later
// The status record byte by byte, the status lines and the channel that
// writes both.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "../support/temp_dir.h"
#include "exec/network_relay.h"
#include "exec/status_channel.h"
#include "exec/status_front_end.h"
#include "exec/status_record.h"
#include "platform/shared_memory.h"

namespace vp {
namespace {

namespace fs = std::filesystem;

// Reads the whole file as raw bytes, so the CRLF line ends and the exact bytes can be compared.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The process id and a counter that rises on each call keep shared-memory names apart across
// parallel test processes and across calls in one process.
std::string unique_name(const char* what) {
  static int counter = 0;
  return std::string("vp-test-") + what + "-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
}

// Filling the record with 0xEE shows every byte a write leaves alone. Byte 0 is the state. Byte 1
// is the object length, followed by up to 255 bytes from byte 2 to byte 256. Byte 257 is the stage
// length, followed by bytes 258 to 512. Bytes 513 to 515 are reserved. The four fields after them
// start at 516, 520, 528 and 536 and are all little-endian, so the record ends at 544.
TEST(StatusRecordLayout, ProgressFieldsSitAtTheirOffsetsByteForByte) {
  std::vector<uint8_t> rec(kStatusRecordSize, 0xEE);
  rec[0] = 0x07;
  StatusProgress p;
  p.current_object = "/srv/a.txt";
  p.stage_text = "Erasing files";
  p.operation_code = 0x11223344;
  p.byte_count = 0x1122334455667788ull;
  p.item_fraction = 0.5;      // 0x3FE0000000000000
  p.overall_fraction = 0.25;  // 0x3FD0000000000000
  write_status_progress(rec.data(), p);

  EXPECT_EQ(rec[0], 0x07) << "a progress write leaves the state byte to the caller";
  EXPECT_EQ(rec[1], 10);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(&rec[2]), 10), "/srv/a.txt");
  EXPECT_EQ(rec[257], 13);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(&rec[258]), 13), "Erasing files");
  // Each pair is an offset and the bytes expected there, least significant byte first.
  const std::vector<std::pair<size_t, std::vector<uint8_t>>> expected = {
      {516, {0x44, 0x33, 0x22, 0x11}},
      {520, {0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11}},
      {528, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xE0, 0x3F}},
      {536, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xD0, 0x3F}},
  };
  for (const auto& [offset, bytes] : expected)
    for (size_t i = 0; i < bytes.size(); ++i) EXPECT_EQ(rec[offset + i], bytes[i]) << "offset " << offset + i;
  // The reserved bytes are nobody's to write.
  for (size_t i = 513; i < 516; ++i) EXPECT_EQ(rec[i], 0xEE) << i;

  // Reading the record back must return every value that was written, with the state byte as it
  // was.
  const StatusSnapshot back = read_status_record(rec.data());
  EXPECT_EQ(back.code, 0x07);
  EXPECT_EQ(back.progress.current_object, p.current_object);
  EXPECT_EQ(back.progress.stage_text, p.stage_text);
  EXPECT_EQ(back.progress.operation_code, p.operation_code);
  EXPECT_EQ(back.progress.byte_count, p.byte_count);
  EXPECT_EQ(back.progress.item_fraction, 0.5);
  EXPECT_EQ(back.progress.overall_fraction, 0.25);
}

// 600 and 300 bytes are cut to 255. The object field then ends at 2 + 254 = 256 and the stage
// field at 258 + 254 = 512, so byte 513 must still be the 0 it was filled with.
TEST(StatusRecordLayout, LongStringsAreCutTo255BytesAndStayInTheirField) {
  std::vector<uint8_t> rec(kStatusRecordSize, 0);
  StatusProgress p;
  p.current_object = std::string(600, 'o');
  p.stage_text = std::string(300, 's');
  write_status_progress(rec.data(), p);
  EXPECT_EQ(rec[1], 255);
  EXPECT_EQ(rec[257], 255);
  EXPECT_EQ(rec[256], 'o');
  EXPECT_EQ(rec[257 + 255], 's');
  EXPECT_EQ(rec[513], 0) << "the stage text ran into the reserved bytes";
  const StatusSnapshot back = read_status_record(rec.data());
  EXPECT_EQ(back.progress.current_object, std::string(255, 'o'));
  EXPECT_EQ(back.progress.stage_text, std::string(255, 's'));
}

TEST(StatusRecordLayout, AScribbledRecordReadsWithoutLeavingIt) {
  // Under the address sanitizer a read past the 544 bytes would fail here.
  std::vector<uint8_t> rec(kStatusRecordSize, 0xFF);
  // With every byte 0xFF, both lengths read as 255 and stay inside their fields. A double made of
  // all-one bits is NaN, and 0xFF names no state.
  const StatusSnapshot s = read_status_record(rec.data());
  EXPECT_EQ(s.code, 0xFF);
  EXPECT_EQ(s.progress.current_object.size(), 255u);
  EXPECT_EQ(s.progress.stage_text.size(), 255u);
  EXPECT_TRUE(std::isnan(s.progress.item_fraction));
  EXPECT_EQ(std::string(status_code_name(s.code)), "unknown");
}

// Several texts share a code, for example the three ABORT forms. Matching is case-sensitive, and a
// text that only begins like a status ("ERRORS") or an empty text gives -1.
TEST(StatusRecordLayout, EveryStatusLineHasItsCode) {
  const std::vector<std::pair<const char*, int>> cases = {
      {"START", 0},          {"DONE", 1},          {"ERROR ERS:3", 2},   {"ABORT USER", 3},
      {"ABORT EXTERNAL", 3}, {"ABORT PRIORITY", 3}, {"WAITING MULTIPLE", 5}, {"WAITING PAUSE", 5},
      {"RESUME", 6},         {"RESTART", 7},       {"ERRORS", -1},       {"", -1},
      {"done", -1},
  };
  for (const auto& [text, code] : cases) EXPECT_EQ(status_code_of(text), code) << text;
}

// Each line is the time as "[hh:mm:ss] " with zero-padded fields, then the text with trailing
// spaces and tabs removed, then CRLF. An empty text still gets the time stamp.
TEST(StatusLine, TimeStampThenTheTextWithoutTrailingBlanks) {
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"START", "[09:05:07] START\r\n"},
      {"ERROR ERS:3   ", "[09:05:07] ERROR ERS:3\r\n"},
      {"", "[09:05:07] \r\n"},
      {"WAITING PAUSE \t ", "[09:05:07] WAITING PAUSE\r\n"},
  };
  for (const auto& [text, line] : cases) EXPECT_EQ(status_line(text, ClockTime{9, 5, 7}), line) << text;
  EXPECT_EQ(status_line("DONE", ClockTime{23, 59, 0}), "[23:59:00] DONE\r\n");
}

// Each test gets a temporary folder and a sink that records every error the channel reports, so a
// test can count them.
class StatusChannelTest : public ::testing::Test {
 protected:
  test_support::TempDir temp_{"vp-status"};
  std::vector<std::string> errors_;
  // The lambda captures this, which holds because every channel in these tests lives inside the
  // fixture's test body.
  std::function<void(const std::string&)> sink_ = [this](const std::string& e) { errors_.push_back(e); };
};

TEST_F(StatusChannelTest, ExternalModeSharesTheRecordAndWritesTheFile) {
  const std::string name = unique_name("record");
  const fs::path file = temp_.path / "status.txt";
  StatusChannel channel(sink_);
  // true asks for external mode: the record is shared under the name and the status file is
  // written.
  ASSERT_EQ(channel.open(true, name, file.string()), StatusChannel::OpenResult::ok);
  ASSERT_TRUE(channel.shared());

  SharedMemory reader;
  ASSERT_EQ(reader.open(name, kStatusRecordSize, true), SharedMemory::Result::ok);
  channel.post_status("START");
  EXPECT_EQ(reader.data()[0], kStatusStart);
  // The fields in order are object, stage text, operation code, byte count, item fraction and
  // overall fraction.
  channel.report_progress(StatusProgress{"/srv/x", "Erasing files", 0, 4096, 0.5, 0.1});
  EXPECT_EQ(reader.data()[0], kStatusProgress);
  EXPECT_EQ(read_status_record(reader.data()).progress.byte_count, 4096u);
  channel.post_status("ERROR ERS:4  ");
  EXPECT_EQ(reader.data()[0], kStatusError);
  EXPECT_EQ(read_status_record(reader.data()).progress.current_object, "/srv/x") << "a state change writes byte 0 only";
  channel.post_status("DONE");

  // Each line is split at CRLF and its 11-byte time stamp checked and removed, leaving only the
  // texts.
  const std::string text = slurp(file);
  // "[hh:mm:ss] " is 11 bytes; the lines after it:
  std::vector<std::string> lines;
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t end = text.find("\r\n", pos);
    ASSERT_NE(end, std::string::npos) << text;
    const std::string line = text.substr(pos, end - pos);
    ASSERT_GE(line.size(), 11u);
    EXPECT_EQ(line[0], '[');
    EXPECT_EQ(line.substr(9, 2), "] ");
    lines.push_back(line.substr(11));
    pos = end + 2;
  }
  // The test posts only three texts, so the leading empty line comes from the channel itself.
  // Progress reports add no line.
  EXPECT_EQ(lines, (std::vector<std::string>{"", "START", "ERROR ERS:4", "DONE"}));
  EXPECT_TRUE(errors_.empty());

  // The record goes with the channel: a name left behind would make the
  // next run with it fail.
  channel.close();
  SharedMemory again;
  EXPECT_EQ(again.open(name, kStatusRecordSize, true), SharedMemory::Result::missing);
}

// An object already made under the name is refused with exists. The error text names the
// condition, and the planted byte is left as it was.
TEST_F(StatusChannelTest, ARecordThatExistsIsNeverTakenOver) {
  const std::string name = unique_name("taken");
  SharedMemory planted;
  ASSERT_EQ(planted.create(name, kStatusRecordSize), SharedMemory::Result::ok);
  planted.data()[0] = 0x42;
  StatusChannel channel(sink_);
  std::string error;
  EXPECT_EQ(channel.open(true, name, "", &error), StatusChannel::OpenResult::exists);
  EXPECT_NE(error.find("ERROR_ALREADY_EXISTS"), std::string::npos) << error;
  EXPECT_EQ(planted.data()[0], 0x42);
}

// Without external control the record is kept private but still updated, here to the progress
// state written last. No status file and no shared object exist.
TEST_F(StatusChannelTest, WithoutExternalControlNothingIsSharedOrWritten) {
  const std::string name = unique_name("private");
  const fs::path file = temp_.path / "status.txt";
  StatusChannel channel(sink_);
  ASSERT_EQ(channel.open(false, name, file.string()), StatusChannel::OpenResult::ok);
  channel.post_status("START");
  channel.report_progress(StatusProgress{"/srv/x", "Erasing files", 0, 1, 0, 0});
  EXPECT_FALSE(channel.shared());
  EXPECT_EQ(channel.record()[0], kStatusProgress);
  EXPECT_FALSE(fs::exists(file));
  SharedMemory reader;
  EXPECT_EQ(reader.open(name, kStatusRecordSize, true), SharedMemory::Result::missing);
}

// A folder given as the status file path gets one error that names it, however many lines are
// posted. The record still follows the states posted.
TEST_F(StatusChannelTest, AStatusFileThatCannotBeWrittenIsToldOnceAndIgnored) {
  fs::create_directory(temp_.path / "a-folder");
  StatusChannel channel(sink_);
  ASSERT_EQ(channel.open(true, unique_name("nofile"), (temp_.path / "a-folder").string()),
            StatusChannel::OpenResult::ok);
  channel.post_status("START");
  channel.post_status("DONE");
  EXPECT_EQ(channel.record()[0], kStatusDone);
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_NE(errors_[0].find("a-folder"), std::string::npos) << errors_[0];
}

// The object is made as root, then handed to another uid through its /dev/shm entry. open must
// report foreign, remove_stale must refuse it, and ownership is handed back at the end.
TEST(SharedMemoryObjects, AnotherUsersObjectIsNeverOpenedAsOurs) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to make an object of another user";
  const std::string name = unique_name("foreign");
  SharedMemory made;
  ASSERT_EQ(made.create(name, kStatusRecordSize), SharedMemory::Result::ok);
  // The system name carries the uid; give the object to another user as a
  // planted one would be.
  const std::string path = "/dev/shm" + shared_memory_system_name(name);
  ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
  SharedMemory reader;
  EXPECT_EQ(reader.open(name, kStatusRecordSize, true), SharedMemory::Result::foreign);
  EXPECT_FALSE(SharedMemory::remove_stale(name)) << "another user's object is not ours to remove";
  ASSERT_EQ(::chown(path.c_str(), 0, 0), 0);
}

// An object smaller than a status record is refused as foreign, not mapped.
TEST(SharedMemoryObjects, ATooSmallObjectIsRefused) {
  const std::string name = unique_name("small");
  SharedMemory made;
  ASSERT_EQ(made.create(name, 16), SharedMemory::Result::ok);
  SharedMemory reader;
  EXPECT_EQ(reader.open(name, kStatusRecordSize, true), SharedMemory::Result::foreign);
}

}  // namespace
}  // namespace vp

namespace vp {
namespace {

// The front end the user sees, behind the status record and the network
// relay: what it shows of the job and the automation choices made in it
// must reach it through both.
class ShownFront : public RunFrontEnd {
 public:
  // Stub answers, so the test depends only on the two calls it records.
  int Confirm(const ConfirmQuestion&) override { return 0; }
  bool AskYesNo(const std::string&) override { return false; }
  void Message(const std::string&, MessageKind) override {}
  void Finished(const std::string&) override {}
  // Keeps the method name, so the test can see that the call reached this layer.
  void JobStarted(const JobOptions& options) override { started_with = options.method; }
  // Sets auto_restart, so the test can see the change come back through the outer layers to the
  // caller's options.
  void ApplyAutomation(JobOptions& options) override { options.auto_restart = true; }
  std::string started_with;
};

// StatusFrontEnd wraps NetworkFrontEnd, which wraps ShownFront. Both calls go in at the outer
// layer and must pass through both wrappers. The channel is never opened, and the relay gets two
// lambdas that return false.
TEST(FrontEndLayers, JobStartAndAutomationReachTheFrontEndTheUserSees) {
  ShownFront shown;
  NetworkRelay relay([] { return false; }, [] { return false; });
  NetworkFrontEnd network(shown, relay);
  StatusChannel channel;
  StatusFrontEnd outer(network, channel);
  JobOptions options;
  options.method = "Gutmann.met";
  options.auto_restart = false;
  outer.JobStarted(options);
  EXPECT_EQ(shown.started_with, "Gutmann.met");
  outer.ApplyAutomation(options);
  EXPECT_TRUE(options.auto_restart);
}

}  // namespace
}  // namespace vp
