// SPDX-License-Identifier: GPL-3.0-or-later
// The wipe report, byte for byte.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>

#include "diskwiper/disk.h"
#include "diskwiper/disk_exceptions.h"
#include "diskwiper/report.h"
#include "../support/temp_dir.h"

namespace vp::disk {
namespace {

using test_support::TempDir;

// Reads the whole file in binary mode, so each "\r\n" comes back unchanged for the byte-exact
// comparisons; a file that cannot be opened yields an empty string.
std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// A TDisk with no message sink and a fixed caption, block count and current block. They reappear
// in the expected texts as the caption line, "Total number of sectors: 2048" and "Block 7 of
// 2048". Wipe, init and Close do nothing, so only the report reads the disk.
class PlainDisk : public TDisk {
 public:
  PlainDisk() : TDisk("/dev/sdz", nullptr) {
    fCaption = "Test disk (/dev/sdz)";
    fBlockCount = 2048;
    fCurrentBlock = 7;
  }
  void Wipe() override {}
  void init() override {}
  void Close() override {}
};

// "T1" is the first value the clock from clock_and gives, so the header takes the first timestamp;
// BeginDisk takes "T2" and the closing line "T3".
const char kHeader[] =
    "*******************************************************************************\r\n"
    "                      Velmar Purgo 2006 Diskora - WIPE REPORT\r\n"
    "*******************************************************************************\r\n"
    "SANITIZING PERFORMED on  T1\r\n"
    "\r\n";
const char kOptions[] =
    "\r\n"
    "WIPE ALGORITHM:\r\n"
    "Zero (built-in)\r\n"
    "\r\n"
    "WIPE OPTIONS\r\n"
    "Allow user abort: Enabled\r\n"
    "Wipe without requiring user intervention: Disabled\r\n"
    "Use ISAAC: Disabled\r\n"
    "No buffering: Enabled\r\n"
    "Overwrite buffer: 512 KB\r\n"
    "Quick erase: Disabled\r\n"
    "Format partitions: Enabled\r\n"
    "Ask after every wipe: Disabled\r\n"
    "\r\n";
// Unlike the header's rules, this rule and the closing one end in a space before "\r\n"; the
// comparison is byte-exact, so that space counts.
const char kDisk[] =
    "******************************************************************************* \r\n"
    "Test disk (/dev/sdz)\r\n"
    "Total number of sectors: 2048\r\n"
    "Sanitizing started at T2\r\n"
    "-------------------------------------------------------------------------------\r\n"
    "\r\n";
const char kEnd[] =
    "WIPE COMPLETED at T3\r\n"
    "******************************************************************************* \r\n";

// Both lambdas keep their state behind shared_ptr, so every copy of the setup shares one counter
// and one queue. now() returns "T1", "T2", ... in call order. input() ignores its arguments, hands
// out the answers front first, and returns std::nullopt once they run out.
ReportSetup clock_and(std::vector<std::string> answers) {
  auto n = std::make_shared<int>(0);
  auto a = std::make_shared<std::vector<std::string>>(std::move(answers));
  ReportSetup s;
  s.now = [n] { return "T" + std::to_string(++*n); };
  s.input = [a](const std::string&, const std::string&) -> std::optional<std::string> {
    if (a->empty()) return std::nullopt;
    std::string x = a->front();
    a->erase(a->begin());
    return x;
  };
  return s;
}

TEST(DiskReport, NormalStyleIsByteExact) {
  TempDir dir("vp-disk-report");
  TFSOptions o;
  o.GenerateReportFile = true;
  o.LogFileName = (dir.path / "r.txt").string();
  {
    TFSReport r(o, "Zero (built-in)", clock_and({}));
    PlainDisk d;
    r.BeginDisk(d);
    r.WriteLine("Error_Write");
    r.WriteLine("Decision: Ignore");
    r.BadBlock(d);  // normal style records no bad blocks
    r.Finish(TFSReport::Outcome::completed);
  }
  // The two WriteLine texts stand between the disk block and the closing line, each ending in
  // "\r\n".
  EXPECT_EQ(slurp(dir.path / "r.txt"), std::string(kHeader) + kOptions + kDisk +
                                           "Error_Write\r\nDecision: Ignore\r\n" + kEnd);
}

TEST(DiskReport, DodStyleAsksUntilAnsweredAndDumpsTheIntendedDataNotTheMedium) {
  TempDir dir("vp-disk-report");
  TFSOptions o;
  o.GenerateReportFile = true;
  o.UseDoDLogStyle = true;
  o.LogFileName = (dir.path / "r.txt").string();
  {
    // An empty answer asks again.
    TFSReport r(o, "Zero (built-in)", clock_and({"", "J. Doe", "Disk 4711"}));
    PlainDisk d;
    // With a block size of 512 the intended block dumps as 32 lines of 16 bytes.
    d.fBlockSize = 512;
    d.fIntendedBlock.assign(512, 0x00);
    // Bytes 0 to 15 become 'A' to 'P' (0x41 to 0x50), which the first dump line shows both in hex
    // and as text.
    for (int i = 0; i < 16; ++i) d.fIntendedBlock[static_cast<std::size_t>(i)] = static_cast<uint8_t>('A' + i);
    d.fIntendedBlock[16] = 0x60;
    r.BeginDisk(d);
    r.BadBlock(d);
    d.fIntendedBlock.clear();  // a random pass: its data is not kept
    // With no intended data kept, this BadBlock writes the random-pass sentence in place of a
    // dump.
    r.BadBlock(d);
    r.Finish(TFSReport::Outcome::completed);
  }
  const std::string text = slurp(dir.path / "r.txt");
  const std::string eq = "===============================================================================";
  std::string dump = "00000000: 41 42 43 44 45 46 47 48 - 49 4A 4B 4C 4D 4E 4F 50 ABCDEFGHIJKLMNOP\r\n"
                     "00000010: 60 00 00 00 00 00 00 00 - 00 00 00 00 00 00 00 00 ????????????????\r\n";
  for (int line = 2; line < 32; ++line) {
    char off[16];
    std::snprintf(off, sizeof off, "%08X: ", line * 16);
    dump += std::string(off) + "00 00 00 00 00 00 00 00 - 00 00 00 00 00 00 00 00 ????????????????\r\n";
  }
  const std::string warning =
      "WARNING: The following sector has not been wiped beyond recovery and may\r\n"
      "still contain the original data:\r\nBlock 7 of 2048\r\n";
  // The empty first answer is asked again, so the second answer is the person and the third the
  // media description. Each BadBlock adds a blank line, a rule, the warning naming block 7, its
  // body, a rule and a blank line.
  const std::string expected =
      std::string(kHeader) + "PERSON RESPONSIBLE FOR SANITIZING:\r\nJ. Doe\r\nDESCRIPTION OF MEDIA THAT WAS WIPED:\r\n" +
      "Disk 4711\r\n" + kOptions + kDisk + "\r\n" + eq + "\r\n" + warning +
      "The data this pass was to write there (not what the sector holds):\r\n" + dump + eq + "\r\n\r\n" + "\r\n" +
      eq + "\r\n" + warning + "The pass writes random data, which is not kept.\r\n" + eq + "\r\n\r\n" + kEnd;
  EXPECT_EQ(text, expected);
}

TEST(DiskReport, CancelledDodInputAbortsAndAppendKeepsTheOldReport) {
  TempDir dir("vp-disk-report");
  TFSOptions o;
  o.GenerateReportFile = true;
  o.UseDoDLogStyle = true;
  o.LogFileName = (dir.path / "r.txt").string();
  // Only one answer is scripted, so the second question gets std::nullopt and the constructor
  // throws XAbort.
  EXPECT_THROW(TFSReport(o, "m", clock_and({"J. Doe"})), XAbort);

  o.UseDoDLogStyle = false;
  { TFSReport r(o, "first", clock_and({})); }
  const std::string first = slurp(dir.path / "r.txt");
  o.AppendLog = true;
  { TFSReport r(o, "second", clock_and({})); }
  const std::string both = slurp(dir.path / "r.txt");
  ASSERT_GT(both.size(), first.size());
  EXPECT_EQ(both.substr(0, first.size()), first);
  o.AppendLog = false;
  { TFSReport r(o, "third", clock_and({})); }
  EXPECT_EQ(slurp(dir.path / "r.txt").size(), first.size());
}

// The closing line says how the run ended; only a completed run says
// "completed", and a report closed without being told did not complete.
TEST(DiskReport, TheClosingLineSaysHowTheRunEnded) {
  struct Case {
    std::optional<TFSReport::Outcome> outcome;
    const char* last_line;
  };
  // T3 because the header took T1 and BeginDisk T2. In the std::nullopt case Finish is never
  // called, so only the report's destruction closes it.
  const Case cases[] = {
      {TFSReport::Outcome::completed, "WIPE COMPLETED at T3"},
      {TFSReport::Outcome::stopped, "WIPE STOPPED before it completed at T3"},
      {TFSReport::Outcome::failed, "WIPE FAILED (not completed) at T3"},
      {std::nullopt, "WIPE FAILED (not completed) at T3"},
  };
  for (const Case& c : cases) {
    TempDir dir("vp-disk-report");
    TFSOptions o;
    o.GenerateReportFile = true;
    o.LogFileName = (dir.path / "r.txt").string();
    {
      TFSReport r(o, "m", clock_and({}));
      PlainDisk d;
      r.BeginDisk(d);
      if (c.outcome) r.Finish(*c.outcome);
    }
    const std::string text = slurp(dir.path / "r.txt");
    // Wrapping the expected line in "\r\n" makes it match a whole line, not part of a longer one.
    EXPECT_NE(text.find(std::string("\r\n") + c.last_line + "\r\n"), std::string::npos) << text;
    // std::nullopt compares unequal to completed, so the unfinished report is checked here too.
    if (c.outcome != TFSReport::Outcome::completed) {
      EXPECT_EQ(text.find("COMPLETED at"), std::string::npos) << text;
    }
  }
}

TEST(DiskReport, NoReportFileWritesNothing) {
  TFSOptions o;
  // A default TFSOptions asks for no report file: the report stays inactive, and WriteLine leaves
  // its text empty.
  TFSReport r(o, "m", clock_and({}));
  r.WriteLine("x");
  EXPECT_FALSE(r.active());
  EXPECT_TRUE(r.text().empty());
}

}  // namespace
}  // namespace vp::disk
