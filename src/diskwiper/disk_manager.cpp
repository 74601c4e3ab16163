// SPDX-License-Identifier: GPL-3.0-or-later
#include "diskwiper/disk_manager.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "diskwiper/disk_exceptions.h"
#include "diskwiper/disk_texts.h"

namespace vp::disk {

namespace {

bool listed_in(const std::vector<fs::DevNo>& list, uint32_t major, uint32_t minor) {
  return std::find(list.begin(), list.end(), fs::DevNo{major, minor}) != list.end();
}

}  // namespace

void TDiskManager::detect(bool include_loops, const std::string& sysfs, bool measure) {
  disks_.clear();
  sysfs_ = sysfs;
  refused_.clear();
  refused_why_.clear();
  // Listening starts before the listing, so no change falls between them.
  events_ = std::make_unique<fs::DeviceEvents>();
  replaced_.clear();
  const std::vector<fs::BlockDeviceRecord> all = fs::enumerate_block_devices(sysfs);
  const std::vector<fs::DevNo> system = fs::system_devices(sysfs);
  auto refuse = [&](const fs::BlockDeviceRecord& r, const std::string& why) {
    refused_.push_back(r);
    refused_why_.push_back(why);
  };
  for (const fs::BlockDeviceRecord& r : all) {
    // The disk of a partition counts with it: a partition of the system
    // disk is not offered either.
    const fs::BlockDeviceRecord* parent = nullptr;
    if (r.partition)
      for (const auto& p : all)
        if (p.name == r.parent) parent = &p;
    const bool sys = listed_in(system, r.major, r.minor) ||
                     (parent != nullptr && listed_in(system, parent->major, parent->minor));
    if (sys) { refuse(r, "CONSOLE_SYSTEMDISK"); continue; }
    if (r.loop && !include_loops) { refuse(r, "CONSOLE_LOOPOFF"); continue; }
    // A recorder is offered with or without a disc in it: the erase asks
    // for one. Drives that cannot write are named with why.
    if (r.optical) {
      std::string why;
      if (std::unique_ptr<TUnivCDDVD> disc = make_optical_disc(r, this, optical_open_, why)) disks_.push_back(std::move(disc));
      else refuse(r, why.c_str());
      continue;
    }
    if (r.size == 0 || r.name.rfind("zram", 0) == 0 || r.name.rfind("ram", 0) == 0) {
      refuse(r, "CONSOLE_UNLISTED");
      continue;
    }
    if (r.has_holders || (parent != nullptr && parent->has_holders)) { refuse(r, "CONSOLE_HELD"); continue; }
    if (r.read_only) { refuse(r, "CONSOLE_READONLY"); continue; }
    disks_.push_back(std::make_unique<TBlockDisk>(r, this, false, measure));
  }
  // Partitions get the disk that holds them as owner.
  for (auto& d : disks_) {
    if (!d->is_partition()) continue;
    for (auto& o : disks_)
      if (!o->is_partition() && o->record().name == d->record().parent) d->fOwner = o.get();
  }
}

TBlockDisk* TDiskManager::find(const std::string& path, std::string& why) const {
  const fs::DevicePathInfo info = fs::inspect_device_path(path);
  if (!info.exists) { why = "CONSOLE_NOTFOUND"; return nullptr; }
  if (!info.block_device) { why = "CONSOLE_NOTBLOCK"; return nullptr; }
  for (const auto& d : disks_)
    if (d->record().major == info.major && d->record().minor == info.minor) return d.get();
  for (std::size_t i = 0; i < refused_.size(); ++i)
    if (refused_[i].major == info.major && refused_[i].minor == info.minor) {
      why = refused_why_[i];
      return nullptr;
    }
  why = "CONSOLE_UNLISTED";
  return nullptr;
}

std::string TDiskManager::extended_refusal(const TBlockDisk& d, std::vector<std::string>& inside) const {
  inside.clear();
  const fs::BlockDeviceRecord& r = d.record();
  if (!r.partition) return {};
  bool extended = false;
  std::vector<uint32_t> numbers;
  // A table that cannot be read cannot tell: the partition is not wiped.
  if (fs::extended_partition_logicals("/dev/" + r.parent, r.partition_number, extended, numbers) != 0)
    return "CONSOLE_TABLEUNREAD";
  if (!extended) return {};
  const std::vector<fs::BlockDeviceRecord> parts = fs::partitions_of(r.parent);
  for (uint32_t n : numbers) {
    std::string path = "/dev/" + r.parent + std::to_string(n);
    for (const fs::BlockDeviceRecord& p : parts)
      if (p.partition_number == n) path = p.path;
    inside.push_back(path);
  }
  return "CONSOLE_EXTENDED";
}

// A recorder is listed, and confirmed, as the drive: the disc in it may be
// put in after the listing (its erase asks for one), so its size may change.
bool same_device(const fs::BlockDeviceRecord& a, const fs::BlockDeviceRecord& b) {
  return a.name == b.name && a.major == b.major && a.minor == b.minor && (a.size == b.size || (a.optical && b.optical)) &&
         a.start_offset == b.start_offset && a.partition_number == b.partition_number && a.parent == b.parent &&
         a.loop_backing == b.loop_backing && a.serial == b.serial && a.model == b.model;
}

std::string TDiskManager::changed_since_listing(const TBlockDisk& d) {
  if (events_)
    for (const fs::DeviceEvent& e : events_->take())
      if (e.action == "add" || e.action == "remove") replaced_.push_back(e.name);
  const fs::BlockDeviceRecord& was = d.record();
  for (const std::string& n : replaced_)
    if (n == was.name || (was.partition && n == was.parent)) return "CONSOLE_CHANGED";
  // The device and, for a partition, its disk as the system sees them now.
  const std::optional<fs::BlockDeviceRecord> is = fs::block_device_record(was.name, sysfs_);
  if (!is || !same_device(*is, was)) return "CONSOLE_CHANGED";
  if (was.partition) {
    const std::optional<fs::BlockDeviceRecord> disk_now = fs::block_device_record(was.parent, sysfs_);
    const TBlockDisk* owner = dynamic_cast<const TBlockDisk*>(d.fOwner);
    if (!disk_now || (owner != nullptr && !same_device(*disk_now, owner->record()))) return "CONSOLE_CHANGED";
  }
  return {};
}

std::string TDiskManager::question_text(uint8_t code) {
  switch (code) {
    case 0: return blankora_text("Error_generic");
    case 1: return blankora_text("Error_Write");
    case 2: return blankora_text("Error_Read");
    case 3: return blankora_text("Error_Verify");
    case 4: return blankora_text("Error_CDDVD_not_ready");
    case 5: return blankora_text("Error_CDDVD_notEraseble");
    case 6: return blankora_text("Error_CDDVD_Blanking");
    case 8: return blankora_text("Error_QueryForceDisMount");
    case 9: return blankora_text("Error_QueryWinFormat");
    case 11: return blankora_text("Error_Detecting");
    default: return blankora_text("Unknown error");
  }
}

std::string TDiskManager::answer_name(int a) {
  static const char* const keys[] = {"mrNone_TEXT", "mrOk_TEXT",   "mrCancel_TEXT", "mrAbort_TEXT",
                                     "mrRetry_TEXT", "mrIgnore_TEXT", "mrYes_TEXT",  "mrNo_TEXT",
                                     "mrAll_TEXT",  "mrNoToAll_TEXT", "mrYesToAll_TEXT"};
  return blankora_text(a >= 0 && a <= 10 ? keys[a] : keys[0]);
}

void TDiskManager::raise_pending() {
  if (!pending_) return;
  XAbort e = *pending_;
  pending_.reset();
  throw e;
}

void TDiskManager::request_abort(const std::string& text) { pending_ = std::make_unique<XAbort>(text, 0); }

int TDiskManager::Ask(uint8_t code, const std::string& caption, Buttons buttons, DialogKind kind) {
  raise_pending();
  int answer = mrNone;
  const std::string text = question_text(code);
  if (report_) report_->WriteLine(text);
  if (no_intervention_) {
    // Every question is answered without a person: skip bad blocks, keep
    // file systems mounted (unmounting needs a yes), refuse a differing
    // verification.
    answer = (code == kAskNoMedium || code >= 12) ? mrNone : mrIgnore;
    if (code == kAskForceDismount || code == kAskVerifyDiffers || code == kAskFormatFailed) answer = mrNo;
  } else {
    answer = show_question(text, caption, buttons, kind);
  }
  if (report_) {
    report_->WriteLine(blankora_text("DECISION") + ": " + answer_name(answer));
    if ((code == kAskWriteFailed || code == kAskReadFailed) && fDisk != nullptr) report_->BadBlock(*fDisk);
  }
  return answer;
}

void TDiskManager::Progress() {
  raise_pending();
  poll_controls();
  while (paused_) {
    pause_step();
    poll_controls();
  }
  raise_pending();
  show_progress();
}

void TDiskManager::pause_step() { std::this_thread::sleep_for(std::chrono::milliseconds(100)); }

std::string category_text(const XException& e) {
  const std::string cls = e.class_name();
  for (const char* k : {"XAbort", "XNotOpened", "XDeviceIOControl", "XUnLock", "XDisMount", "Xlock", "XCompatibility",
                        "XReadOnly", "XDetecting"})
    if (cls == k) return blankora_text(std::string("Error") + k);
  // An optical disc's erase says which of its three failures it met.
  if (cls == "XPrepareToWriteFailed") return blankora_text("Error_CDDVD_not_ready");
  if (cls == "XNotErasable") return blankora_text("Error_CDDVD_notEraseble");
  if (cls == "XBlankFailed") return blankora_text("Error_CDDVD_Blanking");
  if (dynamic_cast<const XDiskIO*>(&e) != nullptr) return blankora_text("ErrorXDiskIO");
  // Opening refuses a device that carries the running system.
  if (cls == "XSecurityError") return blankora_text("CONSOLE_SYSTEMDISK");
  return blankora_text("Error_generic");
}

std::string shown_text(const XException& e, const std::string& subject) {
  std::string s = category_text(e);
  if (!subject.empty()) s += " " + subject;
  // A person's decision carries no system error (the code is whatever the
  // last call left behind).
  if (dynamic_cast<const XUserIntervention*>(&e) == nullptr && !e.fSysErrorMsg.empty()) s += " (" + e.fSysErrorMsg + ")";
  return s;
}

RunResult run_wipe(TDiskManager& sink, const std::vector<TBlockDisk*>& disks, method& m, const TFSOptions& o,
                   TFSReport& report) {
  RunResult result;
  sink.set_report(&report);
  sink.set_no_intervention(o.WipeWithoutIntervention);
  for (TBlockDisk* d : disks) {
    sink.SetDisk(d);
    report.BeginDisk(*d);
    d->fNoBuffering = o.NoBuffering;
    d->fBufferSize = o.buffer_bytes();
    d->fUseIsaac = o.UseIsaac;
    if (auto* cd = dynamic_cast<TCDDVDDisk*>(d)) cd->fQuickErase = o.QuickEraseCDDVD;
    bool clean = false;
    // An optical disc's erase is the drive's: what it was sent and answered.
    auto optical_lines = [&report, d] {
      const auto* cd = dynamic_cast<const TUnivCDDVD*>(d);
      if (cd == nullptr) return;
      report.WriteLine(blankora_text("REPORT_DRIVECOMMAND") + " " + cd->command_text());
      if (!cd->fDriveAnswer.empty()) report.WriteLine(blankora_text("REPORT_DRIVESTATUS") + " " + cd->fDriveAnswer);
    };
    try {
      // Whole disks are never formatted; partitions with the option.
      d->WipeWithMethod(m, o.FormatPartitions ? 1 : 0, 0, 0, "");
      optical_lines();
      if (!d->fFormatNote.empty()) report.WriteLine(blankora_text("FORMATTED") + " " + d->fFormatNote);
      clean = d->fSkippedBlocks.empty() && d->fVerifyDifferences == 0;
    } catch (const XAbort& e) {
      if (result.status != RunStatus::error) result.status = RunStatus::aborted;
      optical_lines();
      report.WriteLine(category_text(e));
      result.messages.push_back(shown_text(e, d->fName));
      result.clean.push_back(false);
      break;
    } catch (const XException& e) {
      result.status = RunStatus::error;
      optical_lines();
      report.WriteLine(category_text(e));
      result.messages.push_back(shown_text(e, d->fName));
    }
    result.clean.push_back(clean);
  }
  while (result.clean.size() < disks.size()) result.clean.push_back(false);
  if (result.status == RunStatus::none) result.status = RunStatus::completed;
  sink.set_report(nullptr);
  return result;
}

}  // namespace vp::disk
