// SPDX-License-Identifier: GPL-3.0-or-later
// The drive's own erase: the exact command bytes, the checks before anything
// is sent, the drive followed to its end (or its time limit, on a fake
// clock), the read-back, the report and record; and discard on a loop
// device with its neighbours untouched.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>

#include <linux/fs.h>
#include <scsi/sg.h>

#include "../support/sys_call_guard.h"
#include "disk_fixture.h"
#include "diskwiper/block_disk.h"
#include "diskwiper/disk_texts.h"
#include "diskwiper/drive_erase_console.h"
#include "diskwiper/report.h"
#include "fake_drive.h"

namespace vp::disk {
namespace {

using namespace disk_test;
using namespace drive_test;
using ioctl_fn = int (*)(int, unsigned long, void*);

// Builds a minimal record of a whole disk under /dev with a size of one MiB. partition and parent
// keep their defaults, so tests that need a partition set those fields afterwards.
fs::BlockDeviceRecord whole_disk(fs::StorageKind kind, const std::string& name) {
  fs::BlockDeviceRecord r;
  r.name = name;
  r.path = "/dev/" + name;
  r.kind = kind;
  r.size = 1 << 20;
  return r;
}

// An NVMe drive offering all three sanitize actions and a crypto format. The caps are marked
// queried, so the erase code treats what they say as known rather than absent.
fs::DriveEraseCaps nvme_caps() {
  fs::DriveEraseCaps c;
  c.queried = c.nvme = true;
  c.sanitize_crypto = c.sanitize_block = c.sanitize_overwrite = true;
  c.format_supported = c.format_crypto = true;
  return c;
}

// The ATA counterpart: all three sanitize actions plus the security feature set. frozen, enabled
// and locked are left false, so a security erase passes the checks made before anything is sent.
fs::DriveEraseCaps ata_caps() {
  fs::DriveEraseCaps c;
  c.queried = c.ata = true;
  c.ata_sanitize = c.ata_sanitize_crypto = c.ata_sanitize_block = c.ata_sanitize_overwrite = true;
  c.security_supported = true;
  return c;
}

// IDENTIFY words of a drive with the security feature set in the state given.
std::array<uint16_t, 256> ata_words(bool frozen, bool enabled, bool enhanced) {
  // All 256 words start at zero, so only the words set here report anything. Word 128 always gets
  // 0x0001, plus 0x0002 when enabled, 0x0008 when frozen and 0x0020 when enhanced.
  std::array<uint16_t, 256> w{};
  w[59] = 0xF000;  // sanitize: crypto, overwrite, block erase
  w[82] = 0x0002;  // security feature set
  w[128] = static_cast<uint16_t>(0x0001 | (enabled ? 0x0002 : 0) | (frozen ? 0x0008 : 0) | (enhanced ? 0x0020 : 0));
  // IdentifyWordsOfEraseTimeAndTrim expects this word back as erase_minutes 6.
  w[89] = 0x8003;  // six minutes
  return w;
}

// Ties a fake drive and a fake clock to one job. Progress fractions and messages meant for the
// person go into vectors, and stop is the flag the job reads, so a test can raise it from its own
// progress callback.
struct Fixture {
  FakeDrive drive;
  FakeClock clock;
  DriveEraseJob job;
  std::vector<double> progress;
  std::vector<std::string> told;
  std::atomic<bool> stop{false};
  // Storage defaults to NVMe. The device is named nvme0n1 for NVMe and sda for any other kind, so
  // the ATA cases pass solid_state or usb.
  explicit Fixture(DriveErase kind, fs::DriveEraseCaps caps, fs::StorageKind storage = fs::StorageKind::nvme) {
    job.kind = kind;
    job.caps = caps;
    job.device = whole_disk(storage, storage == fs::StorageKind::nvme ? "nvme0n1" : "sda");
    // The job's size is taken from the fake medium, so a read-back covers exactly the bytes the
    // fake drive holds.
    job.size = drive.medium.size();
    job.transport = &drive;
    job.clock = clock.clock();
    // With a one-hour limit, a five-second poll gives 3600 / 5 = 720 sleeps, the number
    // NeverFinishingDriveMeetsTheTimeLimit expects.
    job.poll_seconds = 5;
    // The callbacks capture this. The atomic member already makes Fixture neither copyable nor
    // movable, so the captured pointer stays valid for the object's whole life.
    job.progress = [this](double f, const std::string&) { progress.push_back(f); };
    job.tell_person = [this](const std::string& s) { told.push_back(s); };
    job.stop = &stop;
  }
  // Returns run_drive_erase's result. The fake drive and clock keep what was sent and slept, for
  // the checks that follow.
  DriveEraseResult run() { return run_drive_erase(job); }
};

// Tests whether any message starts with the text for key; rfind(text, 0) == 0 is a prefix test.
// Details appended after the text, such as "NSID 1, 2", therefore do not stop a match.
bool has_message(const DriveEraseResult& r, const char* key) {
  const std::string text = blankora_text(key);
  for (const std::string& m : r.messages)
    if (m.rfind(text, 0) == 0) return true;
  return false;
}

// Compares each command builder's output with a fixed hex string, so any change to an opcode, a
// field or the byte order of a command fails here and names the command.
TEST(DriveEraseCommands, BytesOfEveryCommand) {
  struct Case {
    const char* what;
    std::string bytes;
    const char* expected;
  };
  fs::AtaPassword pw{};
  // Password bytes run 0xC0, 0xC1, and so on, so each position differs. The erase-unit data row
  // then shows any shift or truncation of the 32-byte password field.
  for (std::size_t i = 0; i < pw.size(); ++i) pw[i] = static_cast<uint8_t>(0xC0 + i);
  // A 4096-byte identify buffer for nvme_format. Only bytes 26 and 29 are set, and
  // FormatKeepsTheNamespaceFormat gives the fake drive the same two values as flbas and dps.
  std::vector<uint8_t> id(4096, 0);
  id[26] = 0x11;  // LBA format 1, metadata at the end of each block
  id[29] = 0x09;  // protection type 1, first eight bytes
  // Turns an ATA command's CDB into hex, so each ATA row compares the 16 bytes given to the
  // pass-through. The erase-unit data row instead compares 36 bytes of the data block: two leading
  // bytes, the 32 password bytes in order, then zeros.
  auto ata = [](const fs::AtaCommand& c) { return fs::hex_bytes(c.cdb.data(), c.cdb.size()); };
  const Case cases[] = {
      {"NVMe sanitize crypto", fs::nvme_command_text(fs::nvme_sanitize(fs::NvmeSanitizeAction::crypto_erase)),
       "opcode 84 nsid 00000000 cdw10 00000004 cdw11 00000000 cdw12 00000000 cdw13 00000000 cdw14 00000000 cdw15 00000000"},
      {"NVMe sanitize block", fs::nvme_command_text(fs::nvme_sanitize(fs::NvmeSanitizeAction::block_erase)),
       "opcode 84 nsid 00000000 cdw10 00000002 cdw11 00000000 cdw12 00000000 cdw13 00000000 cdw14 00000000 cdw15 00000000"},
      {"NVMe sanitize overwrite", fs::nvme_command_text(fs::nvme_sanitize(fs::NvmeSanitizeAction::overwrite)),
       "opcode 84 nsid 00000000 cdw10 00000213 cdw11 00000000 cdw12 00000000 cdw13 00000000 cdw14 00000000 cdw15 00000000"},
      {"NVMe sanitize status log", fs::nvme_command_text(fs::nvme_sanitize_log()),
       "opcode 02 nsid FFFFFFFF cdw10 007F0081 cdw11 00000000 cdw12 00000000 cdw13 00000000 cdw14 00000000 cdw15 00000000"},
      {"NVMe identify controller", fs::nvme_command_text(fs::nvme_identify_controller()),
       "opcode 06 nsid 00000000 cdw10 00000001 cdw11 00000000 cdw12 00000000 cdw13 00000000 cdw14 00000000 cdw15 00000000"},
      {"NVMe attached namespaces", fs::nvme_command_text(fs::nvme_namespace_list(false)),
       "opcode 06 nsid 00000000 cdw10 00000002 cdw11 00000000 cdw12 00000000 cdw13 00000000 cdw14 00000000 cdw15 00000000"},
      {"NVMe allocated namespaces", fs::nvme_command_text(fs::nvme_namespace_list(true)),
       "opcode 06 nsid 00000000 cdw10 00000010 cdw11 00000000 cdw12 00000000 cdw13 00000000 cdw14 00000000 cdw15 00000000"},
      {"NVMe format, crypto erase, format kept", fs::nvme_command_text(fs::nvme_format(1, id, 2, 1000)),
       "opcode 80 nsid 00000001 cdw10 00000531 cdw11 00000000 cdw12 00000000 cdw13 00000000 cdw14 00000000 cdw15 00000000"},
      {"ATA crypto scramble", ata(fs::ata_sanitize(fs::AtaSanitize::crypto_scramble)),
       "85 07 20 00 11 00 00 43 70 00 79 00 72 40 B4 00"},
      {"ATA block erase", ata(fs::ata_sanitize(fs::AtaSanitize::block_erase)),
       "85 07 20 00 12 00 00 42 72 00 45 00 6B 40 B4 00"},
      {"ATA overwrite", ata(fs::ata_sanitize(fs::AtaSanitize::overwrite)),
       "85 07 20 00 14 00 01 00 00 57 00 4F 00 40 B4 00"},
      {"ATA sanitize status", ata(fs::ata_sanitize_status()), "85 07 20 00 00 00 00 00 00 00 00 00 00 40 B4 00"},
      {"ATA identify", ata(fs::ata_identify()), "85 08 0E 00 00 00 01 00 00 00 00 00 00 40 EC 00"},
      {"ATA set password", ata(fs::ata_security_set_password(pw)), "85 0A 26 00 00 00 01 00 00 00 00 00 00 40 F1 00"},
      {"ATA erase prepare", ata(fs::ata_security_erase_prepare()), "85 06 20 00 00 00 00 00 00 00 00 00 00 40 F3 00"},
      {"ATA erase unit", ata(fs::ata_security_erase_unit(pw, true, 1000)), "85 0A 26 00 00 00 01 00 00 00 00 00 00 40 F4 00"},
      {"ATA disable password", ata(fs::ata_security_disable_password(pw)), "85 0A 26 00 00 00 01 00 00 00 00 00 00 40 F6 00"},
      {"ATA erase unit data", fs::hex_bytes(fs::ata_security_erase_unit(pw, true, 1000).data.data(), 36),
       "02 00 C0 C1 C2 C3 C4 C5 C6 C7 C8 C9 CA CB CC CD CE CF D0 D1 D2 D3 D4 D5 D6 D7 D8 D9 DA DB DC DD DE DF 00 00"},
  };
  // Each row is checked on its own, and what names the command whose bytes differ.
  for (const Case& c : cases) EXPECT_EQ(c.bytes, c.expected) << c.what;
}

TEST(DriveEraseCommands, SanitizeStatusRead) {
  // A 512-byte sanitize log in which only the first three bytes are set. Bytes 0 and 1 hold the
  // progress the comment calls half, which must read back as exactly 0.5.
  std::vector<uint8_t> log(512, 0);
  log[0] = 0x00, log[1] = 0x80;  // half
  log[2] = 0x02;                 // in progress
  const fs::SanitizeState s = fs::read_nvme_sanitize_log(log, fs::NvmeSanitizeAction::crypto_erase);
  EXPECT_EQ(s.status, fs::SanitizeState::Status::in_progress);
  EXPECT_DOUBLE_EQ(s.progress, 0.5);
  // With registers present, status 0x50 and count 0x8000 read as completed. Changing the status to
  // 0x51 alone turns the same answer into failed.
  fs::AtaAnswer a;
  a.registers = true;
  a.status = 0x50;
  a.count = 0x8000;
  EXPECT_EQ(fs::read_ata_sanitize_status(a).status, fs::SanitizeState::Status::completed);
  a.status = 0x51;
  EXPECT_EQ(fs::read_ata_sanitize_status(a).status, fs::SanitizeState::Status::failed);
}

// The drive's registers from both sense formats the kernel gives.
TEST(DriveEraseCommands, RegistersFromSenseData) {
  // Descriptor format: the ATA status return descriptor of a sanitize in
  // progress, half-way (count 4000h, LBA 8000h).
  const uint8_t descriptor[22] = {0x72, 0x01, 0x00, 0x1D, 0, 0, 0, 14, 0x09, 0x0C, 0x01, 0x00,
                                  0x40, 0x00, 0x00, 0x00, 0x00, 0x80, 0x00, 0x00, 0x40, 0x50};
  // decode_ata_sense fills an AtaAnswer from raw sense bytes and their length. partial marks an
  // answer in which some register bytes were not given.
  fs::AtaAnswer a = fs::decode_ata_sense(descriptor, sizeof descriptor);
  EXPECT_TRUE(a.registers);
  EXPECT_FALSE(a.partial);
  EXPECT_EQ(a.status, 0x50);
  EXPECT_EQ(a.count, 0x4000);
  EXPECT_EQ(a.lba, 0x8000u);
  EXPECT_EQ(fs::read_ata_sanitize_status(a).status, fs::SanitizeState::Status::in_progress);
  EXPECT_DOUBLE_EQ(fs::read_ata_sanitize_status(a).progress, 0.5);
  // Fixed format: the low bytes only; the high count byte said to be set
  // but not given, so the state is not known (never guessed).
  uint8_t fixed[18] = {0x70, 0, 0x01, 0x00, 0x50, 0x40, 0x00, 10, 0xC0, 0x00, 0x80, 0x00, 0x00, 0x1D, 0, 0, 0, 0};
  // a is reused. Every field has to be set again by the decoder, or values from the descriptor
  // case would leak into these checks.
  a = fs::decode_ata_sense(fixed, sizeof fixed);
  EXPECT_TRUE(a.registers);
  EXPECT_TRUE(a.partial);
  EXPECT_EQ(a.lba, 0x8000u);
  EXPECT_EQ(fs::read_ata_sanitize_status(a).status, fs::SanitizeState::Status::unknown);
  // The drive's error comes through in the low bytes alone.
  fixed[2] = 0x0B;
  fixed[3] = 0x04;
  fixed[4] = 0x51;
  a = fs::decode_ata_sense(fixed, sizeof fixed);
  EXPECT_TRUE(a.failed());
  EXPECT_EQ(fs::read_ata_sanitize_status(a).status, fs::SanitizeState::Status::failed);
  // ILLEGAL REQUEST, invalid command operation code: the bridge refused it.
  const uint8_t refused[18] = {0x70, 0, 0x05, 0, 0, 0, 0, 10, 0, 0, 0, 0, 0x20, 0x00, 0, 0, 0, 0};
  // An answer without registers but with refused_on_way tells the caller the command never reached
  // the drive. Both the fixed and the descriptor sense format must give this.
  a = fs::decode_ata_sense(refused, sizeof refused);
  EXPECT_FALSE(a.registers);
  EXPECT_TRUE(a.refused_on_way);
  const uint8_t refused_desc[8] = {0x72, 0x05, 0x24, 0x00, 0, 0, 0, 0};
  EXPECT_TRUE(fs::decode_ata_sense(refused_desc, sizeof refused_desc).refused_on_way);
}

// What libata gives back for a pass-through with CK_COND: CHECK CONDITION,
// DRIVER_SENSE, and the drive's registers in descriptor sense (72h, ATA
// status return descriptor 09h). Success and the drive's own error alike
// are the drive's answer, never a refusal on the way; only a transport
// error without registers is.
struct SgAnswer {
  // status, host_status and driver_status are the SG_IO header fields, and sense is the raw sense.
  // The three booleans are the decoding each row must give.
  const char* what;
  uint8_t status;
  uint16_t host_status, driver_status;
  std::vector<uint8_t> sense;
  bool registers, failed, refused;
};

// Builds a 22-byte descriptor sense that differs only in key, ascq, error and status. The status
// is the last byte, which is why expect_answer compares it with sense.back().
std::vector<uint8_t> libata_sense(uint8_t key, uint8_t ascq, uint8_t error, uint8_t status) {
  return {0x72, key, 0x00, ascq, 0, 0, 0, 14, 0x09, 0x0C, 0x00, error, 0, 0x01, 0, 0, 0, 0, 0, 0, 0x40, status};
}

// Shared by the plain decoder test and the transport test, so both paths must give the same
// decoding for every row. A row is refused on the way when it has no registers and either a
// nonzero host or driver status or sense without registers.
const SgAnswer kSgAnswers[] = {
    {"done, registers back", 0x02, 0, 0x08, libata_sense(0x01, 0x1D, 0x00, 0x50), true, false, false},
    {"drive aborted it", 0x02, 0, 0x08, libata_sense(0x0B, 0x00, 0x04, 0x51), true, true, false},
    {"good status, no sense", 0x00, 0, 0x00, {}, false, false, false},
    {"host error, no sense", 0x00, 0x07, 0x00, {}, false, false, true},
    {"driver timeout, no sense", 0x00, 0, 0x06, {}, false, false, true},
    {"check condition, sense without registers", 0x02, 0, 0x08, {0x72, 0x05, 0x20, 0x00, 0, 0, 0, 0}, false, false, true},
};

// how tells the direct run from the transport run in failure messages. status and count are
// checked only for rows that expect registers; every libata_sense row expects count 1.
void expect_answer(const SgAnswer& c, const fs::AtaAnswer& a, const std::string& how) {
  EXPECT_EQ(a.err, 0) << c.what << how;
  EXPECT_EQ(a.registers, c.registers) << c.what << how;
  EXPECT_EQ(a.failed(), c.failed) << c.what << how;
  EXPECT_EQ(a.refused_on_way, c.refused) << c.what << how;
  if (c.registers) {
    EXPECT_EQ(a.status, c.sense.back()) << c.what << how;
    EXPECT_EQ(a.count, 1) << c.what << how;
  }
}

// Decodes each row straight from its SG_IO fields, with no device involved.
TEST(DriveEraseCommands, AnswerOfALibataPassThrough) {
  for (const SgAnswer& c : kSgAnswers)
    expect_answer(c, fs::ata_answer_from_sg(c.status, c.host_status, c.driver_status, c.sense.data(), c.sense.size()), "");
}

// The same answers through the Linux transport on a real block device, SG_IO
// answered in place of the drive.
const SgAnswer* sg_script = nullptr;
// Counts the SG_IO calls that got a scripted answer. It is a file-scope global, like sg_script,
// because answer_sg_io is installed as a plain function pointer and cannot capture.
int sg_seen = 0;
// Stands in for ioctl. A request other than SG_IO fails with ENOTTY, a CDB whose first byte is not
// 0x85 fails with EINVAL, and a 0x85 command gets the scripted status and sense written into the
// caller's header.
int answer_sg_io(int, unsigned long request, void* arg) {
  if (request != SG_IO) {
    errno = ENOTTY;
    return -1;
  }
  auto* io = static_cast<sg_io_hdr_t*>(arg);
  if (io->cmdp[0] != 0x85) {  // the sense format's mode page: not there
    errno = EINVAL;
    return -1;
  }
  ++sg_seen;
  io->status = sg_script->status;
  io->host_status = sg_script->host_status;
  io->driver_status = sg_script->driver_status;
  std::copy(sg_script->sense.begin(), sg_script->sense.end(), io->sbp);
  // sb_len_wr gives the number of sense bytes written; the rows with empty sense give zero.
  io->sb_len_wr = static_cast<unsigned char>(sg_script->sense.size());
  return 0;
}

// Needs a real loop device because open_drive_transport opens a device path. Every SG_IO ioctl is
// then answered by answer_sg_io instead of the kernel.
TEST(DriveEraseLoop, LinuxTransportTakesTheDriveRegisters) {
  if (const std::string why = machine_lacks(); !why.empty()) GTEST_SKIP() << why;
  TempDir dir;
  PartitionedDisk disk;
  ASSERT_EQ(disk.create(dir), "");
  for (const SgAnswer& c : kSgAnswers) {
    int err = 0;
    // A new transport per row is opened before the guard is installed, so any ioctl made while
    // opening goes to the real call.
    std::unique_ptr<fs::DriveTransport> t = fs::open_drive_transport(disk.dev(), err);
    ASSERT_TRUE(t) << err;
    // Set before the command because answer_sg_io reads the global script.
    sg_script = &c;
    sg_seen = 0;
    // Any pass-through command serves as the carrier here. The answer comes from the script and
    // does not depend on which command is sent.
    fs::AtaCommand cmd = fs::ata_security_set_password(fs::AtaPassword{});
    fs::AtaAnswer a;
    {
      // ScopedCall replaces the ioctl entry of the call table only for this block. The transport
      // is reset inside the block, so it is destroyed while the replacement is still in place.
      test_support::ScopedCall<&sys::CallTable::ioctl> guard(answer_sg_io);
      a = t->ata(cmd);
      t.reset();
    }
    // Exactly one SG_IO per command: a refusal or an error answer must not be retried.
    EXPECT_EQ(sg_seen, 1) << c.what;
    expect_answer(c, a, " (transport)");
  }
}

// The scripted sanitize of both command sets, to the end or not.
TEST(DriveErase, SanitizeFollowedByPolling) {
  // script drives the fake drive's sanitize, leaves is what the medium holds after it, and started
  // counts the sanitize commands actually sent.
  struct Case {
    const char* what;
    bool nvme;
    DriveErase kind;
    SanitizeScript script;
    int leaves;
    DriveEraseResult::End end;
    const char* message;       // expected text key, "" none
    const char* verification;
    int started;               // sanitize commands the drive got
  };
  // Rows with running_before set expect started 0. The run follows the sanitize already under way
  // and sends none of its own, and the crypto-erase row names that running command even though
  // overwrite was chosen.
  const Case cases[] = {
      {"NVMe crypto to 100 %", true, DriveErase::sanitize_crypto, {}, -1, DriveEraseResult::End::erased, "", "found", 1},
      {"NVMe overwrite leaves zeros", true, DriveErase::sanitize_overwrite, {}, 0, DriveEraseResult::End::erased, "", "matched", 1},
      {"NVMe overwrite leaves other bytes", true, DriveErase::sanitize_overwrite, {}, 0x11, DriveEraseResult::End::failed, "DRIVEERASE_DIFFERS", "differs", 1},
      {"NVMe refused", true, DriveErase::sanitize_block, {4, -1, false, false, 0x4002}, 0, DriveEraseResult::End::failed, "DRIVEERASE_REFUSED", "not reached", 0},
      {"NVMe fails half-way", true, DriveErase::sanitize_block, {6, 3, false, false, 0}, 0, DriveEraseResult::End::failed, "DRIVEERASE_SANITIZEFAILED", "not reached", 1},
      {"NVMe already running", true, DriveErase::sanitize_crypto, {3, -1, false, true, 0}, -1, DriveEraseResult::End::erased, "DRIVEERASE_RUNNING", "found", 0},
      {"NVMe overwrite chosen, crypto erase found running", true, DriveErase::sanitize_overwrite, {3, -1, false, true, 0}, -1, DriveEraseResult::End::erased, "DRIVEERASE_RUNNING", "found", 0},
      {"ATA block erase to 100 %", false, DriveErase::sanitize_block, {}, 0, DriveEraseResult::End::erased, "", "found", 1},
      {"ATA fails half-way", false, DriveErase::sanitize_overwrite, {6, 2, false, false, 0}, 0, DriveEraseResult::End::failed, "DRIVEERASE_SANITIZEFAILED", "not reached", 1},
      {"ATA already running", false, DriveErase::sanitize_crypto, {3, -1, false, true, 0}, -1, DriveEraseResult::End::erased, "DRIVEERASE_RUNNING", "found", 0},
  };
  for (const Case& c : cases) {
    // A new fixture per row. ATA rows use solid_state storage, so the device is named sda.
    Fixture f(c.kind, c.nvme ? nvme_caps() : ata_caps(), c.nvme ? fs::StorageKind::nvme : fs::StorageKind::solid_state);
    f.drive.sanitize = c.script;
    f.drive.leaves = c.leaves;
    // Fills the medium with i * 131 + 7 as bytes (7, 138, 13, ...), so it is not uniform. A medium
    // left as it was cannot read back as "matched".
    for (std::size_t i = 0; i < f.drive.medium.size(); ++i) f.drive.medium[i] = static_cast<uint8_t>(i * 131 + 7);
    const DriveEraseResult r = f.run();
    EXPECT_EQ(r.end, c.end) << c.what;
    EXPECT_EQ(r.verification, c.verification) << c.what;
    EXPECT_EQ(f.drive.sanitize_started, c.started) << c.what;
    EXPECT_EQ(r.followed_running, c.script.running_before) << c.what;
    if (*c.message != 0) {
      EXPECT_TRUE(has_message(r, c.message)) << c.what;
    }
    if (c.script.running_before) {
      // The command named is the one found running, not the one chosen.
      EXPECT_EQ(r.command.rfind(blankora_text("DRIVEERASE_FOLLOWEDCMD"), 0), 0u) << c.what;
      if (c.nvme) {
        EXPECT_NE(r.command.find("crypto erase"), std::string::npos) << c.what;
      }
    }
    if (c.end == DriveEraseResult::End::erased) {
      // Followed by its status, a sleep between two reads, never a busy loop.
      EXPECT_EQ(f.clock.sleeps, c.script.polls - (c.script.running_before ? 1 : 0)) << c.what;
      ASSERT_FALSE(f.progress.empty()) << c.what;
      // Each completed row must end with a progress of exactly 1.0 and a drive status that
      // contains "completed".
      EXPECT_DOUBLE_EQ(f.progress.back(), 1.0) << c.what;
      EXPECT_NE(r.drive_status.find("completed"), std::string::npos) << c.what;
    }
  }
}

// A drive that never finishes, for both command sets. The fake clock must count 720 sleeps adding
// up to exactly 3600 seconds, and the sanitize is sent once, not again after the time limit.
TEST(DriveErase, NeverFinishingDriveMeetsTheTimeLimit) {
  for (bool nvme : {true, false}) {
    Fixture f(DriveErase::sanitize_block, nvme ? nvme_caps() : ata_caps());
    f.drive.sanitize.never_ends = true;
    f.job.time_limit_seconds = 3600;
    const DriveEraseResult r = f.run();
    EXPECT_EQ(r.end, DriveEraseResult::End::failed);
    EXPECT_TRUE(has_message(r, "DRIVEERASE_TIMEOUT"));
    EXPECT_EQ(f.clock.sleeps, 720);  // one status read every five seconds of the hour
    EXPECT_DOUBLE_EQ(f.clock.slept, 3600);
    EXPECT_EQ(r.verification, "not reached");
    EXPECT_EQ(f.drive.sanitize_started, 1);
  }
}

// Raises stop from the progress callback once three sleeps have passed. The run ends as stopped
// with STOPPEDFOLLOWING, and drive_erase_stoppable is false for a crypto sanitize.
TEST(DriveErase, StopEndsFollowingNotTheSanitize) {
  Fixture f(DriveErase::sanitize_crypto, nvme_caps());
  f.drive.sanitize.never_ends = true;
  // Replaces the fixture's recording callback, so f.progress stays empty in this test.
  f.job.progress = [&f](double, const std::string&) {
    if (f.clock.sleeps == 3) f.stop = true;
  };
  const DriveEraseResult r = f.run();
  EXPECT_EQ(r.end, DriveEraseResult::End::stopped);
  EXPECT_TRUE(has_message(r, "DRIVEERASE_STOPPEDFOLLOWING"));
  EXPECT_FALSE(drive_erase_stoppable(DriveErase::sanitize_crypto));
}

// A bridge that does not pass the command, or does not return the drive's
// status (none, or only its low bytes): nothing is started.
TEST(DriveErase, BridgeThatDoesNotPassTheCommand) {
  // Way 0: the bridge refuses. Way 1: no registers come back. Way 2: only partial registers come
  // back. Ways 1 and 2 both end with NOREGISTERS.
  for (int way : {0, 1, 2}) {
    const bool refuses = way == 0;
    Fixture f(DriveErase::sanitize_crypto, ata_caps(), fs::StorageKind::usb);
    f.drive.bridge_refuses = refuses;
    f.drive.no_registers = way == 1;
    f.drive.partial_registers = way == 2;
    const DriveEraseResult r = f.run();
    EXPECT_EQ(r.end, DriveEraseResult::End::failed);
    EXPECT_TRUE(has_message(r, refuses ? "DRIVEERASE_BRIDGE" : "DRIVEERASE_NOREGISTERS"));
    // Only the sanitize status query is sent. No sanitize starts when its answer cannot be read as
    // the drive's own.
    ASSERT_EQ(f.drive.sent.size(), 1u);  // the status query only
    EXPECT_EQ(f.drive.sent[0], "ATA 85 07 20 00 00 00 00 00 00 00 00 00 00 40 B4 00");
  }
}

// Each row must fail with its key and send nothing. Its erase must also be absent from
// drive_erases_offered, so what is listed and what may run agree.
TEST(DriveErase, RefusedBeforeAnythingIsSent) {
  struct Case {
    const char* what;
    DriveErase kind;
    fs::DriveEraseCaps caps;
    bool partition;
    const char* key;
  };
  fs::DriveEraseCaps frozen = ata_caps();
  frozen.security_frozen = true;
  fs::DriveEraseCaps locked = ata_caps();
  locked.security_enabled = locked.security_locked = true;
  fs::DriveEraseCaps password = ata_caps();
  password.security_enabled = true;
  // none has been queried as NVMe and offers nothing. discard_only is not marked queried and
  // offers only discard, which does not allow a secure discard.
  fs::DriveEraseCaps none;
  none.queried = none.nvme = true;
  fs::DriveEraseCaps discard_only;
  discard_only.discard = true;
  const Case cases[] = {
      {"frozen", DriveErase::ata_security_erase, frozen, false, "DRIVEERASE_FROZEN"},
      {"locked", DriveErase::ata_security_erase, locked, false, "DRIVEERASE_LOCKED"},
      {"password left set", DriveErase::ata_security_erase, password, false, "DRIVEERASE_PASSWORDSET"},
      {"not reported", DriveErase::sanitize_crypto, none, false, "DRIVEERASE_NOTOFFERED"},
      {"no discard", DriveErase::discard, none, false, "DRIVEERASE_NOTOFFERED"},
      {"secure discard on an SSD", DriveErase::secure_discard, discard_only, false, "DRIVEERASE_NOTOFFERED"},
      {"partition", DriveErase::sanitize_crypto, nvme_caps(), true, "DRIVEERASE_PARTITION"},
  };
  for (const Case& c : cases) {
    Fixture f(c.kind, c.caps);
    // The partition flag is set after the fixture is built, so the "partition" row differs from a
    // valid NVMe sanitize only in this field.
    f.job.device.partition = c.partition;
    const DriveEraseResult r = f.run();
    EXPECT_EQ(r.end, DriveEraseResult::End::failed) << c.what;
    EXPECT_TRUE(has_message(r, c.key)) << c.what;
    EXPECT_TRUE(f.drive.sent.empty()) << c.what;
    const std::vector<DriveErase> offered = drive_erases_offered(c.caps, f.job.device);
    EXPECT_EQ(std::find(offered.begin(), offered.end(), c.kind), offered.end()) << c.what;
  }
}

// The opcodes are those in BytesOfEveryCommand: EC identify, F1 set password, F3 erase prepare, F4
// erase unit and F6 disable password. A run that set a password always tries F6 when it knows or
// cannot tell whether the password stayed.
TEST(DriveErase, SecurityErase) {
  struct Case {
    const char* what;
    bool frozen_now, enabled_now;
    std::vector<uint8_t> failing;
    DriveEraseResult::End end;
    std::vector<const char*> keys;
    std::vector<uint8_t> opcodes;  // the ATA commands in order
    // took_effect_refused: opcodes the drive carries out but answers as refused on the way.
    // took_effect_failed: opcodes carried out but answered with an error. failing_identifies:
    // which IDENTIFYs fail, counting the check before the erase as 1.
    std::vector<uint8_t> took_effect_refused = {}, took_effect_failed = {};
    std::vector<int> failing_identifies = {};
    // Whether the drive still has the password set after an erase that succeeded.
    bool keeps_password = false;
  };
  const std::vector<Case> cases = {
      {"erased, zeros read back", false, false, {}, DriveEraseResult::End::erased, {}, {0xEC, 0xF1, 0xF3, 0xF4, 0xEC}},
      {"frozen since listing", true, false, {}, DriveEraseResult::End::failed, {"DRIVEERASE_FROZEN"}, {0xEC}},
      {"password set since listing", false, true, {}, DriveEraseResult::End::failed, {"DRIVEERASE_PASSWORDSET"}, {0xEC}},
      {"set password refused", false, false, {0xF1}, DriveEraseResult::End::failed, {"DRIVEERASE_REFUSED"}, {0xEC, 0xF1, 0xEC}},
      {"set password took, its answer lost on the way", false, false, {}, DriveEraseResult::End::failed,
       {"DRIVEERASE_BRIDGE", "DRIVEERASE_PASSWORDCLEARED"}, {0xEC, 0xF1, 0xEC, 0xF6}, {0xF1}},
      {"set password took, the drive answered an error", false, false, {}, DriveEraseResult::End::failed,
       {"DRIVEERASE_REFUSED", "DRIVEERASE_PASSWORDCLEARED"}, {0xEC, 0xF1, 0xEC, 0xF6}, {}, {0xF1}},
      {"set password took, answer lost, password stays", false, false, {0xF6}, DriveEraseResult::End::failed,
       {"DRIVEERASE_BRIDGE", "DRIVEERASE_PASSWORDLEFT"}, {0xEC, 0xF1, 0xEC, 0xF6}, {0xF1}},
      {"set password took, state unreadable, cleared all the same", false, false, {}, DriveEraseResult::End::failed,
       {"DRIVEERASE_BRIDGE", "DRIVEERASE_PASSWORDCLEARED"}, {0xEC, 0xF1, 0xEC, 0xEC, 0xF6}, {0xF1}, {}, {2, 3}},
      {"erase fails, password cleared", false, false, {0xF4}, DriveEraseResult::End::failed, {"DRIVEERASE_PASSWORDCLEARED"},
       {0xEC, 0xF1, 0xF3, 0xF4, 0xF6}},
      {"erase fails, password stays", false, false, {0xF4, 0xF6}, DriveEraseResult::End::failed, {"DRIVEERASE_PASSWORDLEFT"},
       {0xEC, 0xF1, 0xF3, 0xF4, 0xF6}},
      {"erased, the drive kept the password", false, false, {}, DriveEraseResult::End::erased,
       {"DRIVEERASE_ERASEDPASSWORDCLEARED"}, {0xEC, 0xF1, 0xF3, 0xF4, 0xEC, 0xF6}, {}, {}, {}, true},
      {"erased, state read at the second asking", false, false, {}, DriveEraseResult::End::erased,
       {"DRIVEERASE_ERASEDPASSWORDCLEARED"}, {0xEC, 0xF1, 0xF3, 0xF4, 0xEC, 0xEC, 0xF6}, {}, {}, {2}, true},
      {"erased, the drive kept the password and keeps it", false, false, {0xF6}, DriveEraseResult::End::erased,
       {"DRIVEERASE_ERASEDPASSWORDLEFT"}, {0xEC, 0xF1, 0xF3, 0xF4, 0xEC, 0xF6}, {}, {}, {}, true},
  };
  for (const Case& c : cases) {
    Fixture f(DriveErase::ata_security_erase, ata_caps(), fs::StorageKind::solid_state);
    // Word 128 starts from ata_words. The fake keeps the password state in that word, and it is
    // read back after the run.
    f.drive.identify = ata_words(c.frozen_now, c.enabled_now, false);
    f.drive.failing_ata_opcodes = c.failing;
    f.drive.took_effect_refused = c.took_effect_refused;
    f.drive.took_effect_failed = c.took_effect_failed;
    f.drive.failing_identifies = c.failing_identifies;
    f.drive.keeps_password = c.keeps_password;
    // leaves 0 makes a completed erase read back zeros, so verification is "matched".
    f.drive.leaves = 0;
    const DriveEraseResult r = f.run();
    EXPECT_EQ(r.end, c.end) << c.what;
    bool left = false;
    for (const char* key : c.keys) {
      EXPECT_TRUE(has_message(r, key)) << c.what << ": " << key;
      // left is true when a row's keys say the temporary password stayed on the drive.
      left = left || std::string(key) == "DRIVEERASE_PASSWORDLEFT" || std::string(key) == "DRIVEERASE_ERASEDPASSWORDLEFT";
    }
    std::vector<uint8_t> ops;
    // Each sent entry ends in "40 XX 00", and size() - 5 starts the second-last byte. For "ATA 85
    // 0A 26 ... 40 F1 00" this gives 0xF1.
    for (const std::string& s : f.drive.sent) ops.push_back(static_cast<uint8_t>(std::stoul(s.substr(s.size() - 5, 2), nullptr, 16)));
    EXPECT_EQ(ops, c.opcodes) << c.what;
    // A temporary password never stays on the drive unknown.
    EXPECT_EQ((f.drive.identify[128] & 0x0002) != 0, c.enabled_now || left) << c.what;
    // One password throughout: set, erase and disable carry the same bytes.
    for (const std::vector<uint8_t>& d : f.drive.data_out)
      EXPECT_TRUE(std::equal(d.begin() + 2, d.begin() + 34, f.drive.data_out.front().begin() + 2)) << c.what;
    // The password reaches the person only when it stays on the drive, and never the result.
    EXPECT_EQ(f.told.size(), left ? 1u : 0u) << c.what;
    if (!f.drive.data_out.empty()) {
      // The password is the hex of the first data block's field, searched for in what the person
      // is told and in the result's messages.
      const std::string pw = fs::hex_bytes(f.drive.data_out.front().data() + 2, 32);
      if (left) {
        EXPECT_NE(f.told[0].find(pw), std::string::npos) << c.what;
      }
      for (const std::string& m : r.messages) EXPECT_EQ(m.find(pw), std::string::npos) << c.what;
    }
    // A completed erase must read back matched and must not carry the PASSWORDCLEARED or
    // PASSWORDLEFT keys, which belong to failed erases.
    if (c.end == DriveEraseResult::End::erased) {
      EXPECT_EQ(r.verification, "matched") << c.what;
      // An erase that completed is never said to have failed.
      EXPECT_FALSE(has_message(r, "DRIVEERASE_PASSWORDCLEARED")) << c.what;
      EXPECT_FALSE(has_message(r, "DRIVEERASE_PASSWORDLEFT")) << c.what;
    }
  }
}

// flbas 0x11 and dps 0x09 match the identify bytes of the format row in BytesOfEveryCommand, and
// cdw10 00000531 is that row's value, so the format sent keeps the namespace's format. nsid 3 must
// appear both in the identify and in the format.
TEST(DriveErase, FormatKeepsTheNamespaceFormat) {
  Fixture f(DriveErase::format_secure, nvme_caps());
  f.drive.flbas = 0x11;
  f.drive.dps = 0x09;
  f.drive.nsid = 3;
  f.drive.leaves = 0;
  const DriveEraseResult r = f.run();
  EXPECT_EQ(r.end, DriveEraseResult::End::erased);
  ASSERT_EQ(f.drive.sent.size(), 2u);
  // The prefix covers only the opcode and nsid. The identify's further fields are not compared
  // here.
  EXPECT_EQ(f.drive.sent[0].substr(0, 32), "NVMe opcode 06 nsid 00000003 cdw");
  EXPECT_EQ(f.drive.sent[1].substr(0, 49), "NVMe opcode 80 nsid 00000003 cdw10 00000531 cdw11");
  // What a format leaves is the drive's to define: reported, not judged.
  EXPECT_EQ(r.verification, "found");
}

// A controller that formats all its namespaces together (FNA bits 0 or 1)
// formats the ones nobody chose too: refused on a drive of more than one;
// one that formats each on its own is not asked.
TEST(DriveErase, AFormatThatReachesEveryNamespaceRunsOnlyOnADriveOfOne) {
  // Two namespaces are attached in both runs. With all false the format is sent once and erases;
  // with all true no format is sent and the run fails with OTHERNAMESPACES.
  for (const bool all : {false, true}) {
    fs::DriveEraseCaps caps = nvme_caps();
    caps.format_all_namespaces = all;
    Fixture f(DriveErase::format_secure, caps);
    f.drive.nsid = 1;
    f.drive.leaves = 0;
    f.drive.namespaces_max = 32;
    f.drive.attached = {1, 2};
    f.drive.allocated = {1, 2};
    const DriveEraseResult r = f.run();
    EXPECT_EQ(f.drive.sent_starting("NVMe opcode 80").size(), all ? 0u : 1u) << all;
    EXPECT_EQ(r.end, all ? DriveEraseResult::End::failed : DriveEraseResult::End::erased) << all;
    if (all) {
      EXPECT_TRUE(has_message(r, "DRIVEERASE_OTHERNAMESPACES"));
    }
  }
}

// The medium is filled with a non-uniform pattern before each row. Verification then tells a real
// zeroing ("matched") from zeros only reported on an SSD ("found") and from data left ("differs").
TEST(DriveErase, Discard) {
  struct Case {
    const char* what;
    DriveErase kind;
    fs::StorageKind storage;
    int error;
    bool zeroes;
    bool stop_after_first;
    DriveEraseResult::End end;
    const char* key;
    const char* verification;
  };
  const Case cases[] = {
      {"loop: zeros promised and found", DriveErase::discard, fs::StorageKind::loop, 0, true, false, DriveEraseResult::End::erased, "", "matched"},
      {"loop: data left", DriveErase::discard, fs::StorageKind::loop, 0, false, false, DriveEraseResult::End::failed, "DRIVEERASE_DIFFERS", "differs"},
      {"ssd without deterministic zeros keeps data", DriveErase::discard, fs::StorageKind::solid_state, 0, false, false, DriveEraseResult::End::failed, "DRIVEERASE_DISCARDKEPT", "differs"},
      {"ssd returns zeros: reported", DriveErase::discard, fs::StorageKind::solid_state, 0, true, false, DriveEraseResult::End::erased, "", "found"},
      {"no secure discard after all", DriveErase::secure_discard, fs::StorageKind::memory_card, EOPNOTSUPP, true, false, DriveEraseResult::End::failed, "DRIVEERASE_NOSECURE", "not reached"},
      {"stopped between two steps", DriveErase::discard, fs::StorageKind::loop, 0, true, true, DriveEraseResult::End::stopped, "DRIVEERASE_DISCARDSTOPPED", "not reached"},
  };
  for (const Case& c : cases) {
    fs::DriveEraseCaps caps;
    caps.discard = true;
    Fixture f(c.kind, caps, c.storage);
    for (std::size_t i = 0; i < f.drive.medium.size(); ++i) f.drive.medium[i] = static_cast<uint8_t>(i * 131 + 7);
    f.drive.discard_error = c.error;
    f.drive.discard_zeroes = c.zeroes;
    // 256 KiB chunks: the four expected discards of 262144 bytes each cover the fake medium's 1
    // MiB.
    f.job.discard_chunk = 256 << 10;
    // stop is raised at the first progress call, so exactly one discard is made and the result is
    // stopped.
    if (c.stop_after_first) f.job.progress = [&f](double, const std::string&) { f.stop = true; };
    const DriveEraseResult r = f.run();
    EXPECT_EQ(r.end, c.end) << c.what;
    EXPECT_EQ(r.verification, c.verification) << c.what;
    if (*c.key != 0) {
      EXPECT_TRUE(has_message(r, c.key)) << c.what;
    }
    // A row with an error code skips the chunk checks, since its first discard already fails.
    if (c.error == 0) {
      const std::size_t chunks = c.stop_after_first ? 1 : 4;
      ASSERT_EQ(f.drive.discards.size(), chunks) << c.what;
      // The first sent entry names the ioctl and its range: offset 0, length 262144.
      EXPECT_EQ(f.drive.sent[0], c.kind == DriveErase::discard ? "BLKDISCARD 0 262144" : "BLKSECDISCARD 0 262144") << c.what;
    }
  }
}

// The report and record of a (faked) sanitize, through the console's own
// steps for one device.
TEST(DriveErase, ReportOfAFakedSanitize) {
  // The report's clock is fixed, so its text is the same on every run. The file is written when
  // Finish is called.
  TempDir dir;
  TFSOptions o;
  o.GenerateReportFile = true;
  o.LogFileName = (dir.path / "report.txt").string();
  ReportSetup setup;
  setup.now = [] { return std::string("14/12/2026 06:30:00"); };
  TFSReport report(o, blankora_text("METHOD_DRIVEERASE") + " sanitize-crypto", setup);
  TBlockDisk d(whole_disk(fs::StorageKind::nvme, "nvme0n1"), nullptr, false, false);
  d.fCaption = "Example NVMe SSD (/dev/nvme0n1)";
  d.fSize = 1 << 20;
  d.fBlockCount = 2048;
  FakeDrive drive;
  for (std::size_t i = 0; i < drive.medium.size(); ++i) drive.medium[i] = static_cast<uint8_t>(i * 131 + 7);
  // leaves -1 with a non-uniform medium must read back as found, with "no uniform pattern".
  drive.leaves = -1;
  FakeClock clock;
  DriveEraseConsoleRun how;
  // out and err share one temporary FILE*, so it is closed exactly once, after the run.
  how.out = how.err = std::tmpfile();
  how.transport = &drive;
  how.clock = clock.clock();
  DeviceFact fact;
  std::vector<std::string> messages;
  // stopped starts true, so the test can tell that run_drive_erase_on cleared it.
  bool stopped = true;
  EXPECT_TRUE(run_drive_erase_on(DriveErase::sanitize_crypto, d, nvme_caps(), report, fact, how, messages, stopped));
  std::fclose(how.out);
  EXPECT_FALSE(stopped);
  // The report text is read only after Finish has written the outcome.
  report.Finish(TFSReport::Outcome::completed);
  const std::string text = slurp(o.LogFileName);
  for (const std::string& line :
       {blankora_text("REPORT_DRIVECOMMAND") + " NVMe Sanitize (84h), crypto erase",
        blankora_text("REPORT_DRIVESTATUS") + " sanitize status log SSTAT 0001h: completed",
        blankora_text("REPORT_READBACK") + " " + blankora_text("READBACK_FOUND") + " " +
            std::string("no uniform pattern")})
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  // The same DeviceFact feeds both the JSON record and the certificate lines, and both must carry
  // the command, the drive's status and the read-back.
  WipeRecord rec;
  rec.devices.push_back(fact);
  const std::string json = wipe_record_json(rec);
  EXPECT_NE(json.find("\"drive_erase\":{\"command\":\"NVMe Sanitize (84h), crypto erase\","
                      "\"drive_status\":\"sanitize status log SSTAT 0001h: completed\""),
            std::string::npos)
      << json;
  EXPECT_NE(json.find("\"verification\":\"found\""), std::string::npos);
  // The certificate's lines name the command, the drive's status and what the read-back found.
  std::vector<std::string> said;
  for (const auto& [label, value] : wipe_record_lines(rec)) said.push_back(label + ": " + value);
  for (const std::string& want : {blankora_text("CERT_DRIVECOMMAND") + ": NVMe Sanitize (84h), crypto erase",
                                  blankora_text("CERT_DRIVESTATUS") + ": sanitize status log SSTAT 0001h: completed",
                                  blankora_text("CERT_VERIFY") + ": " + blankora_text("READBACK_FOUND") + " no uniform pattern"})
    EXPECT_TRUE(std::any_of(said.begin(), said.end(), [&want](const std::string& l) { return l.rfind(want, 0) == 0; })) << want;
  // Setting VP_SHOW_DRIVE_REPORT prints the report for a person to read.
  if (std::getenv("VP_SHOW_DRIVE_REPORT") != nullptr) std::fputs(text.c_str(), stdout);
}

// 3 MiB is read whole as three 1 MiB pieces, the last starting at 2 MiB. A 1 TiB device is sampled
// in 256 pieces, the first at 0 and the last ending exactly at the device's end.
TEST(DriveErase, ReadBackPlan) {
  const auto small = read_back_plan(3u << 20);
  ASSERT_EQ(small.size(), 3u);
  EXPECT_EQ(small.back(), std::make_pair(uint64_t{2} << 20, uint64_t{1} << 20));
  const uint64_t big = 1ull << 40;
  const auto samples = read_back_plan(big);
  ASSERT_EQ(samples.size(), 256u);
  EXPECT_EQ(samples.front().first, 0u);
  EXPECT_EQ(samples.back().first + samples.back().second, big);
}

// Every erase name must parse back to itself. The bare "--method=sanitize" is rejected and
// returned in invalid.
TEST(DriveErase, MethodNamesOnTheCommandLine) {
  for (DriveErase e : all_drive_erases()) {
    TFSOptions o;
    const CommandLine cl = parse_command_line({"--console", std::string("--method=") + drive_erase_name(e), "sdb"}, o, 3);
    EXPECT_TRUE(cl.invalid.empty()) << drive_erase_name(e);
    EXPECT_EQ(cl.drive_erase, drive_erase_name(e));
  }
  TFSOptions o;
  EXPECT_EQ(parse_command_line({"--console", "--method=sanitize", "sdb"}, o, 3).invalid,
            std::vector<std::string>{"--method=sanitize"});
}

// A sanitize reaches every namespace of the subsystem, attached to this
// controller or not, block device or not: it starts only where the drive
// holds one, and not where the drive cannot say.
TEST(DriveErase, SanitizeOnlyOnADriveOfOneNamespace) {
  // key is the refusal expected, or empty when the sanitize runs. lists holds the cdw10 values of
  // the namespace-list identifies, in the order sent.
  struct Case {
    const char* what;
    uint32_t namespaces_max;
    bool management;
    std::vector<uint32_t> attached, allocated;
    uint16_t list_status;
    const char* key;     // empty: the sanitize runs
    const char* detail;  // in the refusal
    std::vector<std::string> lists;  // the namespace lists asked for (CNS)
  };
  // Only drives with namespace management are asked for the allocated list (00000010), and only
  // after the attached list (00000002). A drive with room for one namespace is asked no list.
  const Case cases[] = {
      {"room for one only", 1, false, {1}, {1}, 0, "", "", {}},
      {"room for more, one attached", 32, false, {1}, {1}, 0, "", "", {"00000002"}},
      {"room for more, one in the subsystem", 32, true, {1}, {1}, 0, "", "", {"00000002", "00000010"}},
      {"a second one attached", 32, false, {1, 2}, {1, 2}, 0, "DRIVEERASE_OTHERNAMESPACES", "NSID 1, 2", {"00000002"}},
      {"a second one allocated, not attached", 32, true, {1}, {1, 3}, 0, "DRIVEERASE_OTHERNAMESPACES", "NSID 1, 3",
       {"00000002", "00000010"}},
      {"the list refused", 32, false, {1}, {1}, 0x0002, "DRIVEERASE_NAMESPACESUNKNOWN", "NVMe status 0002h", {"00000002"}},
  };
  for (const Case& c : cases) {
    Fixture f(DriveErase::sanitize_crypto, nvme_caps());
    f.drive.namespaces_max = c.namespaces_max;
    f.drive.namespace_management = c.management;
    f.drive.attached = c.attached;
    f.drive.allocated = c.allocated;
    f.drive.list_status = c.list_status;
    const DriveEraseResult r = f.run();
    const bool runs = *c.key == 0;
    EXPECT_EQ(r.end, runs ? DriveEraseResult::End::erased : DriveEraseResult::End::failed) << c.what;
    EXPECT_EQ(f.drive.sanitize_started, runs ? 1 : 0) << c.what;
    EXPECT_EQ(f.drive.sent_starting("NVMe opcode 84").size(), runs ? 1u : 0u) << c.what;
    // Identify controller is sent exactly once in every row, before any decision.
    EXPECT_EQ(f.drive.sent_starting("NVMe opcode 06 nsid 00000000 cdw10 00000001").size(), 1u) << c.what;
    std::vector<std::string> lists;
    // Gathers the cdw10 of every identify except identify controller. For example, "...cdw10
    // 00000002 cdw11..." yields "00000002".
    for (const std::string& s : f.drive.sent_starting("NVMe opcode 06 nsid 00000000 cdw10 000000"))
      if (s.find("cdw10 00000001") == std::string::npos) lists.push_back(s.substr(s.find("cdw10 ") + 6, 8));
    EXPECT_EQ(lists, c.lists) << c.what;
    if (!runs) {
      EXPECT_TRUE(has_message(r, c.key)) << c.what;
      // The refusal must be the key's text plus the detail as one whole message, for example "...
      // NSID 1, 3".
      const std::string said = blankora_text(c.key) + " " + c.detail;
      EXPECT_NE(std::find(r.messages.begin(), r.messages.end(), said), r.messages.end()) << c.what;
    }
  }
}

// A sanitize reaches every namespace of the drive: the others are found
// by the controller they share.
TEST(DriveErase, NamespacesOfOneDrive) {
  // A fake sysfs in which each disk's device link points at its controller directory. nvme0n1 and
  // nvme0n2 share nvme0, so only nvme0n2 is returned. The partition of nvme1n1 has no sibling on
  // nvme1, so nothing is returned for it.
  TempDir dir;
  const sfs::path sys = dir.path / "sys";
  for (const char* c : {"ctrl/nvme0", "ctrl/nvme1"}) sfs::create_directories(sys / c);
  for (const auto& [disk, ctrl] : {std::pair{"nvme0n1", "nvme0"}, {"nvme0n2", "nvme0"}, {"nvme1n1", "nvme1"}}) {
    sfs::create_directories(sys / "block" / disk);
    sfs::create_directory_symlink(sys / "ctrl" / ctrl, sys / "block" / disk / "device");
  }
  fs::BlockDeviceRecord r = whole_disk(fs::StorageKind::nvme, "nvme0n1");
  EXPECT_EQ(fs::same_drive_disks(r, sys.string()), std::vector<std::string>{"nvme0n2"});
  r.name = "nvme1n1p1";
  r.partition = true;
  r.parent = "nvme1n1";
  EXPECT_TRUE(fs::same_drive_disks(r, sys.string()).empty());
}

TEST(DriveErase, IdentifyWordsOfEraseTimeAndTrim) {
  std::array<uint16_t, 256> w = ata_words(false, false, true);
  // With the enhanced bit set in word 128, these 30 units must read as 60 minutes of enhanced
  // erase.
  w[90] = 0x001E;  // short form: 30 units
  w[69] = 0x4020;  // deterministic read zeros after trim
  w[169] = 0x0001;
  fs::DriveEraseCaps c;
  fs::read_ata_identify(w, c);
  EXPECT_EQ(c.erase_minutes, 6u);
  EXPECT_EQ(c.enhanced_erase_minutes, 60u);
  EXPECT_TRUE(c.trim_reads_zeros);
  EXPECT_TRUE(c.security_enhanced);
  // With word 169 cleared and word 69 unchanged, trim_reads_zeros must be false, so both words are
  // needed for it.
  w[169] = 0;
  fs::DriveEraseCaps no_trim;
  fs::read_ata_identify(w, no_trim);
  EXPECT_FALSE(no_trim.trim_reads_zeros);
}

// Discard on a loop device: the partition reads back zeros in the raw
// image, its neighbours keep their markers, the report says what ran.
TEST(DriveEraseLoop, DiscardOnALoopPartition) {
  if (const std::string why = machine_lacks(); !why.empty()) GTEST_SKIP() << why;
  TempDir dir;
  PartitionedDisk disk;
  ASSERT_EQ(disk.create(dir), "");
  constexpr uint64_t kP2 = PartitionedDisk::part_start(2);
  ASSERT_EQ(disk.replant({{PartitionedDisk::part_start(1) + 100, "MARKER-P1"},
                          {kP2 + 100, "MARKER-P2"},
                          {kP2 + 8192 * 512 - 20, "MARKER-P2-END"},
                          {PartitionedDisk::part_start(3) + 100, "MARKER-P3"}}),
            "");
  const std::string rep = (dir.path / "report.txt").string();
  const std::string json = (dir.path / "run.json").string();
  const ConsoleRun r = run({"--console", "--loop", "--method=discard", "/R" + rep, "--json=" + json, disk.part(2)}, {"yes"});
  EXPECT_EQ(r.code, kExitWiped) << r.out << r.err;
  EXPECT_NE(r.out.find(blankora_text("REPORT_DRIVECOMMAND") + " BLKDISCARD (--method=discard)"), std::string::npos) << r.out;
  disk.detach();
  const std::string raw = slurp(disk.image());
  EXPECT_EQ(raw.find("MARKER-P2"), std::string::npos);
  // All 4 MiB of the partition must be zero in the raw image, not just free of markers.
  EXPECT_EQ(raw.substr(kP2, 8192 * 512), std::string(8192 * 512, '\0'));
  EXPECT_NE(raw.find("MARKER-P1"), std::string::npos);
  EXPECT_NE(raw.find("MARKER-P3"), std::string::npos);
  const std::string report = slurp(rep);
  EXPECT_NE(report.find(blankora_text("REPORT_DRIVECOMMAND") + " BLKDISCARD"), std::string::npos) << report;
  EXPECT_NE(report.find(blankora_text("REPORT_READBACK") + " " + blankora_text("READBACK_MATCHED") + " " +
                        blankora_text("FOUND_ZEROS")),
            std::string::npos)
      << report;
  EXPECT_NE(slurp(json).find("\"verification\":\"matched\""), std::string::npos);
}

// Abort to the question after the first device: the next drive is sent
// nothing.
TEST(DriveEraseLoop, AbortAfterTheFirstDeviceLeavesTheNext) {
  if (const std::string why = machine_lacks(); !why.empty()) GTEST_SKIP() << why;
  TempDir dir;
  PartitionedDisk disk;
  ASSERT_EQ(disk.create(dir), "");
  ASSERT_EQ(disk.replant({{PartitionedDisk::part_start(2) + 100, "MARKER-P2"},
                          {PartitionedDisk::part_start(3) + 100, "MARKER-P3"}}),
            "");
  // /K asks after each device. The answer abort must end the run before the second partition's
  // discard.
  const ConsoleRun r = run({"--console", "--loop", "--method=discard", "/K", disk.part(2), disk.part(3)}, {"yes", "abort"});
  EXPECT_EQ(r.code, kExitAborted) << r.out << r.err;
  disk.detach();
  const std::string raw = slurp(disk.image());
  EXPECT_EQ(raw.find("MARKER-P2"), std::string::npos);
  EXPECT_NE(raw.find("MARKER-P3"), std::string::npos) << "the second device was erased after Abort";
}

// The kernel refuses the discard: the run says so, the report and record
// too, and the data is still there, as the run says.
ioctl_fn saved_ioctl = nullptr;
// Fails only BLKDISCARD, with EIO, and passes every other request to the saved ioctl, so opening
// and probing the device still work.
int refuse_discard(int fd, unsigned long request, void* arg) {
  if (request == BLKDISCARD) {
    errno = EIO;
    return -1;
  }
  return saved_ioctl(fd, request, arg);
}

TEST(DriveEraseLoop, AFailedDiscardIsReportedAsNotWiped) {
  if (const std::string why = machine_lacks(); !why.empty()) GTEST_SKIP() << why;
  TempDir dir;
  PartitionedDisk disk;
  ASSERT_EQ(disk.create(dir), "");
  ASSERT_EQ(disk.replant({{PartitionedDisk::part_start(2) + 100, "MARKER-P2"}}), "");
  const std::string rep = (dir.path / "report.txt").string();
  const std::string json = (dir.path / "run.json").string();
  ConsoleRun r;
  {
    test_support::ScopedCall<&sys::CallTable::ioctl> guard(refuse_discard);
    // The saved call must be in place before the run, because refuse_discard forwards every
    // request other than BLKDISCARD to it.
    saved_ioctl = guard.saved();
    r = run({"--console", "--loop", "--yes", "--method=discard", "/R" + rep, "--json=" + json, disk.part(2)}, {});
  }
  EXPECT_EQ(r.code, kExitNotWiped) << r.out << r.err;
  EXPECT_NE(r.err.find(blankora_text("DRIVEERASE_DISCARDFAILED") + " 0 ("), std::string::npos) << r.err;
  const std::string report = slurp(rep);
  EXPECT_NE(report.find(blankora_text("REPORT_READBACK") + " " + blankora_text("READBACK_NOTREACHED")), std::string::npos)
      << report;
  EXPECT_NE(report.find("WIPE FAILED"), std::string::npos) << report;
  EXPECT_NE(slurp(json).find("\"outcome\":\"not wiped\""), std::string::npos);
  disk.detach();
  // The marker is still there, as the report says: nothing was wiped.
  EXPECT_NE(slurp(disk.image()).find("MARKER-P2"), std::string::npos);
}

// What a loop device does not have is not offered, and not run.
TEST(DriveEraseLoop, CommandsTheDeviceLacksAreRefused) {
  if (const std::string why = machine_lacks(); !why.empty()) GTEST_SKIP() << why;
  TempDir dir;
  PartitionedDisk disk;
  ASSERT_EQ(disk.create(dir), "");
  ASSERT_EQ(disk.replant({{PartitionedDisk::part_start(1) + 100, "MARKER-P1"}}), "");
  const ConsoleRun list = run({"--console", "--loop", "--list"}, {});
  EXPECT_NE(list.out.find(disk.dev() + "\t"), std::string::npos);
  // The listing is tab-separated, and the loop line offers discard and nothing else.
  EXPECT_NE(list.out.find("\tloop\tdiscard\n"), std::string::npos) << list.out;
  // Every whole-drive command and secure discard must be refused on a whole loop disk with
  // NOTOFFERED.
  for (const char* m : {"--method=sanitize-crypto", "--method=ata-security-erase", "--method=format-secure", "--method=secure-discard"}) {
    const ConsoleRun r = run({"--console", "--loop", m, "--yes", disk.dev()}, {});
    EXPECT_EQ(r.code, kExitRefused) << m;
    EXPECT_NE(r.err.find(blankora_text("DRIVEERASE_NOTOFFERED")), std::string::npos) << m << r.err;
  }
  // A whole-drive command on a partition is refused as such.
  const ConsoleRun part = run({"--console", "--loop", "--method=sanitize-block", "--yes", disk.part(1)}, {});
  EXPECT_EQ(part.code, kExitRefused);
  EXPECT_NE(part.err.find(blankora_text("DRIVEERASE_PARTITION")), std::string::npos) << part.err;
  // /M and --method together are refused.
  EXPECT_EQ(run({"--console", "--loop", "/M0", "--method=discard", "--yes", disk.part(1)}, {}).code, kExitRefused);
  disk.detach();
  EXPECT_NE(slurp(disk.image()).find("MARKER-P1"), std::string::npos);
}

}  // namespace
}  // namespace vp::disk
