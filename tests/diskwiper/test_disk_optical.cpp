// SPDX-License-Identifier: GPL-3.0-or-later
// Optical discs: the command blocks byte for byte, the erase of each kind of
// disc through a scripted recorder, the questions of a drive without a disc,
// a disc that cannot be erased and an erase that fails or never ends (with
// a clock that only the waits move on), and the run with its report and
// record.
#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>

#include "../support/temp_dir.h"
#include "diskwiper/disk_manager.h"
#include "diskwiper/disk_texts.h"
#include "diskwiper/optical_disk.h"
#include "diskwiper/wipe_run.h"
#include "fake_drive.h"
#include "fake_recorder.h"
#include "wipe/method_list.h"

namespace vp::disk {
namespace {

using drive_test::FakeClock;
using optical_test::FakeRecorder;
using optical_test::make_sysfs;
using test_support::TempDir;

std::string hex(const std::vector<uint8_t>& v) { return fs::hex_bytes(v.data(), v.size()); }

fs::BlockDeviceRecord sr0() {
  fs::BlockDeviceRecord r;
  r.name = "sr0";
  r.path = "/dev/sr0";
  r.major = 11;
  r.optical = true;
  r.removable = true;
  r.kind = fs::StorageKind::optical;
  return r;
}

// Answers the questions from a script (then abort) and keeps their codes.
class ScriptedManager : public TDiskManager {
 public:
  std::deque<int> answers;
  std::vector<int> asked;
  std::vector<std::string> captions;
  std::function<void()> on_progress;
  int progress_calls = 0;
  int Ask(uint8_t code, const std::string& caption, Buttons b, DialogKind k) override {
    asked.push_back(code);
    captions.push_back(caption);
    return TDiskManager::Ask(code, caption, b, k);
  }

 protected:
  int show_question(const std::string&, const std::string&, Buttons, DialogKind) override {
    if (answers.empty()) return mrAbort;
    const int a = answers.front();
    answers.pop_front();
    return a;
  }
  void show_progress() override {
    ++progress_calls;
    if (on_progress) on_progress();
  }
};

struct Bench {
  FakeRecorder drive;
  FakeClock clock;
  ScriptedManager sink;
  std::unique_ptr<TUnivCDDVD> disc;
  std::string why;
  bool make() {
    disc = make_optical_disc(sr0(), &sink, drive.opener(), why);
    if (disc) {
      disc->device().fClock = clock.clock();
      disc->device().fTimeLimitSeconds = 60;
    }
    return disc != nullptr;
  }
  // The wipe as the run starts it; the exception class it ended with, "" when none.
  std::string wipe(bool quick) {
    disc->fQuickErase = quick;
    method m;
    try {
      disc->WipeWithMethod(m, 1, 0, 0, "");
    } catch (const XException& e) {
      return e.class_name();
    }
    return {};
  }
  // The CDBs sent from the erase command on.
  std::vector<std::string> from_erase() const {
    std::vector<std::string> out;
    bool on = false;
    for (const std::string& c : drive.sent) {
      if (c.rfind("A1", 0) == 0 || c.rfind("04", 0) == 0 || c.rfind("23", 0) == 0) on = true;
      if (on) out.push_back(c);
    }
    return out;
  }
};

TEST(OpticalCommands, CommandBlocksByteForByte) {
  EXPECT_EQ(hex(cdb_blank(false)), "A1 11 00 00 00 00 00 00 00 00 00 00");
  EXPECT_EQ(hex(cdb_blank(true)), "A1 10 00 00 00 00 00 00 00 00 00 00");
  EXPECT_EQ(hex(cdb_test_unit_ready()), "00 00 00 00 00 00");
  EXPECT_EQ(hex(cdb_request_sense()), "03 00 00 00 12 00");
  EXPECT_EQ(hex(cdb_inquiry()), "12 00 00 00 A5 00");
  EXPECT_EQ(hex(cdb_get_configuration()), "46 02 00 20 00 00 00 00 91 00");
  EXPECT_EQ(hex(cdb_mode_sense_capabilities()), "5A 08 2A 00 00 00 00 00 9F 00");
  EXPECT_EQ(hex(cdb_read_disc_information()), "51 00 00 00 00 00 00 00 22 00");
  EXPECT_EQ(hex(cdb_format_unit()), "04 11 00 00 00 00");
}

TEST(OpticalCommands, PeripheralTypeNames) {
  struct Case {
    uint8_t type;
    const char* name;
  } cases[] = {{0, "Disk"}, {5, "CDROM"}, {9, "Communication"}, {0x0E, "Other"}, {0x1E, "Other"}, {0x1F, "Invalid"}};
  for (const Case& c : cases) EXPECT_STREQ(peripheral_type_name(c.type), c.name) << int(c.type);
}

TEST(OpticalCommands, AnswersMappedToResultsAndWords) {
  struct Case {
    fs::ScsiAnswer a;
    uint8_t result;
    const char* words;
  };
  auto sense = [](uint8_t key, uint8_t asc, uint8_t ascq) {
    fs::ScsiAnswer a;
    a.status = 2;
    a.sense = std::vector<uint8_t>(18, 0);
    a.sense[0] = 0x70;
    a.sense[2] = key;
    a.sense[12] = asc;
    a.sense[13] = ascq;
    return a;
  };
  fs::ScsiAnswer lost;
  lost.err = ENODEV;
  fs::ScsiAnswer busy;
  busy.status = 0x08;
  fs::ScsiAnswer descriptor;
  descriptor.status = 2;
  descriptor.sense = {0x72, 0x05, 0x30, 0x05, 0, 0, 0, 0};
  const Case cases[] = {
      {fs::ScsiAnswer{}, kOptOk, "GOOD"},
      {sense(2, 0x3A, 0), kOptCheckCondition, "sense 2/3Ah/00h: no disc"},
      {sense(2, 0x04, 0x07), kOptCheckCondition, "sense 2/04h/07h: not ready, operation in progress"},
      {sense(3, 0x0C, 0), kOptCheckCondition, "sense 3/0Ch/00h: medium error"},
      {descriptor, kOptCheckCondition, "sense 5/30h/05h: incompatible medium"},
      {busy, kOptBusy, "SCSI status 08h, host 0000h, driver 0000h"},
      {lost, kOptRequestFailed, "request failed, errno 19"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(optical_result(c.a), c.result) << c.words;
    EXPECT_EQ(sense_text(c.a), c.words);
  }
}

TEST(OpticalDevice, IdentifiedFromInquiryCapabilitiesAndProfiles) {
  Bench b;
  ASSERT_TRUE(b.make()) << b.why;
  TOpticalDevice& d = b.disc->device();
  EXPECT_EQ(d.fCaption, "EXAMPLE DVD-RW WRITER");
  EXPECT_EQ(b.disc->fCaption, "EXAMPLE DVD-RW WRITER (/dev/sr0)");
  EXPECT_EQ(d.fTypeName, "CDROM");
  EXPECT_EQ(d.fReadSpeed, 40);
  EXPECT_EQ(d.fWriteSpeed, 20);
  EXPECT_TRUE(d.fWriteCdRw);
  EXPECT_EQ(d.fCurrentProfile, kProfileCdRw);
  EXPECT_EQ(b.disc->fKind, DriveKind::optical);
  EXPECT_EQ(b.disc->fSize, 0);
  // Listing asks; it never claims the drive for writing.
  EXPECT_EQ(b.drive.claims, 0);
  for (const std::string& c : b.drive.sent) EXPECT_TRUE(c.rfind("A1", 0) != 0 && c.rfind("04", 0) != 0) << c;
}

// Which drives are offered: only the CD write flags count for CDs, rewritable
// DVD and BD profiles for the rest; a drive that only reads or only writes
// DVD-R is not offered, nor a device that is not an MMC one.
TEST(OpticalDevice, WhichDrivesAreOffered) {
  struct Case {
    const char* name;
    bool cdr, cdrw;
    std::vector<uint16_t> profiles;
    uint8_t type;
    const char* refused;  // text key, "" when offered
  } cases[] = {
      {"CD writer", true, true, {0x08, 0x09, 0x0A}, 5, ""},
      {"CD-R writer only", true, false, {0x08, 0x09}, 5, ""},
      {"DVD-ROM reader", false, false, {0x08, 0x10}, 5, "OPTICAL_NOTWRITER"},
      {"DVD-R only writer", false, false, {0x10, 0x11}, 5, "OPTICAL_NOTWRITER"},
      {"DVD-RW writer without CD writing", false, false, {0x10, 0x11, 0x13, 0x14}, 5, ""},
      {"BD-RE writer without CD writing", false, false, {0x40, 0x41, 0x43}, 5, ""},
      {"not an MMC device", true, true, {0x0A}, 0, "OPTICAL_NOTMMC"},
  };
  for (const Case& c : cases) {
    Bench b;
    b.drive.writes_cdr = c.cdr;
    b.drive.writes_cdrw = c.cdrw;
    b.drive.writes_dvdr = false;
    b.drive.profiles = c.profiles;
    b.drive.peripheral_type = c.type;
    EXPECT_EQ(b.make(), std::string(c.refused).empty()) << c.name;
    EXPECT_EQ(b.why, c.refused) << c.name;
  }
  // A drive this account may not open is named so, not as a device of another kind.
  ScriptedManager sink;
  std::string why;
  const OpticalOpener refused = [](const std::string&, bool, int& err) -> std::unique_ptr<fs::ScsiTransport> {
    err = EACCES;
    return nullptr;
  };
  EXPECT_EQ(make_optical_disc(sr0(), &sink, refused, why), nullptr);
  EXPECT_EQ(why, "CONSOLE_NEEDSROOT");
}

TEST(OpticalWipe, QuickAndFullBlankOfACdRwWaitBetweenPolls) {
  for (const bool quick : {true, false}) {
    Bench b;
    b.drive.busy_polls = 3;
    ASSERT_TRUE(b.make());
    EXPECT_EQ(b.wipe(quick), "");
    EXPECT_TRUE(b.sink.asked.empty());
    const std::string blank = quick ? "A1 11 00 00 00 00 00 00 00 00 00 00" : "A1 10 00 00 00 00 00 00 00 00 00 00";
    // The blank, three polls while the drive is busy, the one that finds it
    // ready, and the disc read as blank.
    const std::vector<std::string> want = {blank,
                                           "00 00 00 00 00 00",
                                           "00 00 00 00 00 00",
                                           "00 00 00 00 00 00",
                                           "00 00 00 00 00 00",
                                           "51 00 00 00 00 00 00 00 22 00"};
    EXPECT_EQ(b.from_erase(), want);
    if (std::getenv("VP_SHOW_OPTICAL_CDBS") != nullptr) {
      std::printf("%s blank:\n", quick ? "quick" : "full");
      for (const std::string& c : b.drive.sent) std::printf("  %s\n", c.c_str());
    }
    // Every poll came after a pause of its own; the clock moved only by them.
    EXPECT_EQ(b.clock.sleeps, 4);
    EXPECT_DOUBLE_EQ(b.clock.slept, 4 * 0.5);
    EXPECT_EQ(b.drive.claims, 1);
    EXPECT_EQ(b.disc->fEraseCommand, quick ? "BLANK (A1h), type 1: minimal (quick)" : "BLANK (A1h), type 0: the whole disc");
    EXPECT_EQ(b.disc->fDriveAnswer, blankora_text("OPTICAL_BLANKDONE"));
    EXPECT_DOUBLE_EQ(b.disc->device().fLastProgress, 0.5);
    EXPECT_GE(b.sink.progress_calls, 4);
  }
}

TEST(OpticalWipe, SenseThatComesOnlyThroughRequestSenseStillMeansBusy) {
  Bench b;
  b.drive.sense_only_on_request = true;
  b.drive.busy_polls = 2;
  ASSERT_TRUE(b.make());
  EXPECT_EQ(b.wipe(true), "");
  const std::vector<std::string> sent = b.from_erase();
  EXPECT_EQ(std::count(sent.begin(), sent.end(), "03 00 00 00 12 00"), 2);
}

TEST(OpticalWipe, NoDiscAsksAndRetryAfterInsertingGoesOn) {
  Bench b;
  b.drive.disc = false;
  b.drive.no_disc_for = 1;
  ASSERT_TRUE(b.make());
  b.sink.answers = {mrRetry};
  EXPECT_EQ(b.wipe(true), "");
  EXPECT_EQ(b.sink.asked, std::vector<int>{kAskDiscNotReady});
  EXPECT_NE(b.sink.captions.at(0).find("sense 2/3Ah/00h: no disc"), std::string::npos);
  EXPECT_EQ(b.drive.erases, 1);
}

// The three questions and the exceptions that end the disc when the answer
// is not retry (in no-intervention mode at once): nothing is erased.
TEST(OpticalWipe, RefusalsAskAndEndTheDisc) {
  struct Case {
    const char* name;
    std::function<void(FakeRecorder&)> setup;
    bool no_intervention;
    int asked;
    const char* exception;
    const char* answer;  // what the drive was said to answer (a text key or sense words)
  } cases[] = {
      {"empty drive", [](FakeRecorder& d) { d.disc = false; }, false, kAskDiscNotReady, "XPrepareToWriteFailed",
       "sense 2/3Ah/00h: no disc"},
      {"empty drive, nobody to ask", [](FakeRecorder& d) { d.disc = false; }, true, kAskDiscNotReady,
       "XPrepareToWriteFailed", "sense 2/3Ah/00h: no disc"},
      {"finalized CD-R",
       [](FakeRecorder& d) {
         d.profile = kProfileCdR;
         d.erasable = false;
       },
       false, kAskDiscNotErasable, "XNotErasable", "OPTICAL_NOTERASABLEDISC"},
      {"CD-RW in a drive that writes only DVDs",
       [](FakeRecorder& d) {
         d.writes_cdr = d.writes_cdrw = false;
         d.profiles = {0x10, 0x11, 0x13, 0x14};
       },
       false, kAskDiscNotErasable, "XNotErasable", "OPTICAL_DRIVENOCDRW"},
      {"DVD+RW in a drive that does not report DVD+RW",
       [](FakeRecorder& d) {
         d.profile = kProfileDvdPlusRw;
         d.profiles = {0x08, 0x09, 0x0A};
       },
       false, kAskDiscNotErasable, "XNotErasable", "OPTICAL_DRIVENOPROFILE"},
      {"DVD-RAM, which no erase command takes",
       [](FakeRecorder& d) { d.profile = kProfileDvdRam; }, false, kAskDiscNotErasable, "XNotErasable",
       "OPTICAL_NOERASE"},
      {"blank refused by the drive",
       [](FakeRecorder& d) {
         d.refuse_key = 0x05;
         d.refuse_asc = 0x30;
         d.refuse_ascq = 0x05;
       },
       false, kAskBlankFailed, "XBlankFailed", "sense 5/30h/05h: incompatible medium"},
      {"blank reported done, disc not blank", [](FakeRecorder& d) { d.stays_written = true; }, false, kAskBlankFailed,
       "XBlankFailed", "OPTICAL_NOTBLANK"},
  };
  for (const Case& c : cases) {
    Bench b;
    c.setup(b.drive);
    ASSERT_TRUE(b.make()) << c.name;
    b.sink.set_no_intervention(c.no_intervention);
    b.sink.answers = {mrAbort};
    EXPECT_EQ(b.wipe(true), c.exception) << c.name;
    EXPECT_EQ(b.sink.asked, std::vector<int>{c.asked}) << c.name;
    const std::string said = std::string(c.answer).rfind("OPTICAL_", 0) == 0 ? blankora_text(c.answer) : c.answer;
    EXPECT_EQ(b.disc->fDriveAnswer.rfind(said, 0), 0u) << c.name << ": " << b.disc->fDriveAnswer;
    if (c.asked != kAskBlankFailed) {
      EXPECT_EQ(b.drive.erases, 0) << c.name;
    }
  }
}

TEST(OpticalWipe, ADriveThatNeverBecomesReadyMeetsTheTimeLimit) {
  Bench b;
  b.drive.never_ready = true;
  ASSERT_TRUE(b.make());
  b.disc->device().fTimeLimitSeconds = 30;
  b.sink.answers = {mrAbort};
  EXPECT_EQ(b.wipe(false), "XBlankFailed");
  EXPECT_EQ(b.sink.asked, std::vector<int>{kAskBlankFailed});
  // 60 polls of half a second each, every one after a pause of its own.
  EXPECT_EQ(b.drive.polls.load(), 60);
  EXPECT_EQ(b.clock.sleeps, 60);
  EXPECT_EQ(b.drive.erases, 1);
  EXPECT_EQ(b.disc->fDriveAnswer, blankora_text("OPTICAL_TIMEOUT"));
}

TEST(OpticalWipe, DvdPlusRwAndBdReAreFormattedInFull) {
  struct Case {
    uint16_t profile;
    std::vector<uint16_t> profiles;
    std::string parameters;
    std::string command;
  } cases[] = {
      {kProfileDvdPlusRw, {0x10, 0x1A}, "00 02 00 08 00 23 05 40 98 00 00 00", "FORMAT UNIT (04h), type 26h, full format"},
      {kProfileBdRe, {0x40, 0x43}, "00 02 00 08 00 B8 00 00 C2 00 10 00", "FORMAT UNIT (04h), type 30h, full certification"},
  };
  for (const Case& c : cases) {
    Bench b;
    b.drive.profile = c.profile;
    b.drive.profiles = c.profiles;
    b.drive.writes_cdr = b.drive.writes_cdrw = false;
    ASSERT_TRUE(b.make()) << b.why;
    // Quick is asked for, but a quick format leaves the data: full it is.
    EXPECT_EQ(b.wipe(true), "");
    const std::vector<std::string> sent = b.from_erase();
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(sent[0], "23 00 00 00 00 00 00 00 FC 00");
    EXPECT_EQ(sent[1], "04 11 00 00 00 00");
    ASSERT_EQ(b.drive.parameter_lists.size(), 1u);
    EXPECT_EQ(hex(b.drive.parameter_lists[0]), c.parameters);
    EXPECT_EQ(b.disc->fEraseCommand, c.command);
    EXPECT_EQ(b.disc->fDriveAnswer, blankora_text("OPTICAL_FORMATDONE"));
  }
}

TEST(OpticalWipe, DvdRwIsBlanked) {
  Bench b;
  b.drive.profile = kProfileDvdRwSequential;
  b.drive.writes_cdr = b.drive.writes_cdrw = false;
  ASSERT_TRUE(b.make());
  EXPECT_EQ(b.wipe(false), "");
  EXPECT_EQ(b.from_erase().at(0), "A1 10 00 00 00 00 00 00 00 00 00 00");
}

// The run the console and the wizard share: the report and the record say
// what the drive was sent and answered, and never "wiped" for a failed or
// stopped erase.
TEST(OpticalRun, RecordAndReportSayWhatTheDriveDid) {
  struct Case {
    const char* name;
    std::function<void(FakeRecorder&)> setup;
    bool stop_while_waiting;
    const char* outcome;
    const char* answer_key;
  } cases[] = {
      {"blanked", [](FakeRecorder&) {}, false, "wiped", "OPTICAL_BLANKDONE"},
      {"not erasable", [](FakeRecorder& d) { d.erasable = false; }, false, "not wiped", "OPTICAL_NOTERASABLEDISC"},
      {"stopped while the drive erases", [](FakeRecorder& d) { d.never_ready = true; }, true, "aborted",
       "OPTICAL_STOPPEDWAITING"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    Bench b;
    c.setup(b.drive);
    // Listed from sysfs as the console and the wizard list it, so that the
    // run's check against the listing passes.
    make_sysfs(dir.path / "sys");
    b.sink.set_optical_opener(b.drive.opener());
    b.sink.detect(false, (dir.path / "sys").string(), false);
    ASSERT_EQ(b.sink.disks().size(), 1u) << c.name;
    auto* disc = dynamic_cast<TUnivCDDVD*>(b.sink.disks()[0].get());
    ASSERT_NE(disc, nullptr);
    disc->device().fClock = b.clock.clock();
    // A disc put in after the listing changes the size sysfs gives the
    // drive: still the drive that was confirmed.
    std::ofstream(dir.path / "sys" / "devices" / "pci0000:00" / "ata2" / "block" / "sr0" / "size") << "1376256\n";
    TFSOptions o;
    o.QuickEraseCDDVD = true;
    o.GenerateReportFile = true;
    o.LogFileName = (dir.path / "report.txt").string();
    ReportSetup setup;
    setup.now = [] { return std::string("14/12/2026 10:30:00"); };
    TFSReport report(o, "Zero (built-in)", setup);
    if (c.stop_while_waiting)
      b.sink.on_progress = [&b] {
        if (b.drive.polls == 3) b.sink.request_abort(blankora_text("USERABORTMESSAGE"));
      };
    MethodList methods;
    method& m = methods.at(0);
    std::vector<TBlockDisk*> chosen{disc};
    WipeRecord record = begin_record("Zero (built-in)", m, chosen, false);
    const ChosenResult run = run_chosen(b.sink, chosen, m, o, report, record, RunHooks{});
    EXPECT_EQ(run.wiped, std::string(c.outcome) == "wiped") << c.name;
    EXPECT_EQ(record.devices.at(0).outcome, c.outcome) << c.name;
    EXPECT_EQ(record.outcome, c.outcome) << c.name;
    const std::string json = wipe_record_json(record);
    const std::string cmd = disc->fEraseCommand.empty() ? blankora_text("OPTICAL_NOTHINGSENT") : disc->fEraseCommand;
    EXPECT_NE(json.find("\"drive_erase\":{\"command\":\"" + cmd + "\",\"drive_status\":\"" + blankora_text(c.answer_key)),
              std::string::npos)
        << c.name << "\n" << json;
    // The method wrote nothing on a run of optical discs alone.
    EXPECT_NE(json.find("\"passes\":[]"), std::string::npos) << json;
    if (std::string(c.outcome) == "not wiped") {
      // The person is shown the category, the drive and the drive's answer.
      EXPECT_EQ(run.result.messages, std::vector<std::string>{blankora_text("Error_CDDVD_notEraseble") + " /dev/sr0 (" +
                                                              blankora_text("OPTICAL_NOTERASABLEDISC") + ")"});
    }
    if (std::string(c.outcome) == "wiped") {
      EXPECT_NE(json.find("BLANK (A1h), type 1: minimal (quick)"), std::string::npos) << json;
    }
    const std::string text = report.text();
    EXPECT_NE(text.find(blankora_text("REPORT_DRIVECOMMAND") + " " + cmd), std::string::npos) << c.name << "\n" << text;
    EXPECT_NE(text.find(blankora_text("REPORT_DRIVESTATUS") + " " + blankora_text(c.answer_key)), std::string::npos)
        << c.name << "\n" << text;
    EXPECT_EQ(text.find(blankora_text("Error_CDDVD_notEraseble")) != std::string::npos,
              std::string(c.outcome) == "not wiped")
        << c.name << "\n" << text;
  }
}

// The listing offers a recorder found in sysfs (with or without a disc) in
// place of refusing it, and names a drive that cannot write.
TEST(OpticalRun, TheListingOffersRecordersFromSysfs) {
  for (const bool writer : {true, false}) {
    TempDir dir;
    make_sysfs(dir.path);
    FakeRecorder drive;
    if (!writer) {
      drive.writes_cdr = drive.writes_cdrw = false;
      drive.profiles = {0x08, 0x10};
    }
    ScriptedManager manager;
    manager.set_optical_opener(drive.opener());
    manager.detect(false, dir.path.string(), false);
    const auto found = std::find_if(manager.disks().begin(), manager.disks().end(),
                                    [](const auto& d) { return d->record().name == "sr0"; });
    EXPECT_EQ(found != manager.disks().end(), writer);
    if (writer) {
      EXPECT_EQ((*found)->fKind, DriveKind::optical);
      EXPECT_EQ((*found)->record().kind, fs::StorageKind::optical);
      EXPECT_EQ(offer_refusal(manager, **found), "") << "the block layer's read-only flag does not count";
    } else {
      ASSERT_EQ(manager.refused_why().size(), manager.refused().size());
      bool named = false;
      for (std::size_t i = 0; i < manager.refused().size(); ++i)
        if (manager.refused()[i].name == "sr0") named = manager.refused_why()[i] == "OPTICAL_NOTWRITER";
      EXPECT_TRUE(named);
    }
  }
}

}  // namespace
}  // namespace vp::disk
