// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The disk manager: finds every wipeable disk and partition from one
// enumeration of the block devices, keeps one disk object per device, links
// partitions to their disks, and as the message sink of all disks answers
// their questions and relays progress. The devices that carry the running
// system are never listed; loop devices only when asked for.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "diskwiper/block_disk.h"
#include "diskwiper/disk_exceptions.h"
#include "diskwiper/disk.h"
#include "diskwiper/optical_disk.h"
#include "diskwiper/report.h"
#include "platform/device_events.h"

namespace vp::disk {

class TDiskManager : public TMessageObject {
 public:
  TDiskManager() = default;
  // Empties the lists and enumerates anew. `measure` false leaves opening
  // each device (size, label, file system) to whoever picks it: a run that
  // names its devices need not probe every other one.
  void detect(bool include_loops, const std::string& sysfs = "/sys", bool measure = true);
  void clear() { disks_.clear(); }
  // How optical drives are reached (tests put scripted drives in).
  void set_optical_opener(OpticalOpener open) { optical_open_ = std::move(open); }
  const std::vector<std::unique_ptr<TBlockDisk>>& disks() const { return disks_; }
  // Devices seen but never offered, each with the text key that says why.
  const std::vector<fs::BlockDeviceRecord>& refused() const { return refused_; }
  const std::vector<std::string>& refused_why() const { return refused_why_; }

  // The listed disk a user-given path names. On refusal: nullptr, and
  // `why` holds the text key that says why (not found, not a block device,
  // the system disk, a loop device without the switch, read-only).
  TBlockDisk* find(const std::string& path, std::string& why) const;

  // An MBR extended partition holds no data of its own, only the chain of
  // the logical partitions inside it: wiping it destroys them. Empty for any
  // other device; else the text key that says why it is refused, and the
  // logical partitions it holds (device paths) in `inside`.
  std::string extended_refusal(const TBlockDisk& d, std::vector<std::string>& inside) const;

  // Empty while `d` is still the device that was listed, else the text key
  // that says why not: a device added or removed since (under its own name
  // or its disk's) may be another one now, and what the system says of it
  // now (numbers, size, offset, image file, serial, model) must match what
  // was listed. Asked right before a disk is opened for writing.
  std::string changed_since_listing(const TBlockDisk& d);

  // Questions: written to the report, answered (without asking in
  // no-intervention mode), the answer written to the report; codes 1 and 2
  // also record the bad block.
  int Ask(uint8_t code, const std::string& caption, Buttons buttons, DialogKind kind) override;
  void Progress() override;

  void set_report(TFSReport* r) { report_ = r; }
  void set_no_intervention(bool on) { no_intervention_ = on; }
  // The next Ask or Progress raises XAbort with this text.
  void request_abort(const std::string& text);
  // While paused, Progress holds the wipe between two transfers; an abort
  // asked for meanwhile takes effect when the pause ends.
  void set_paused(bool on) { paused_ = on; }
  bool paused() const { return paused_; }

  // The question's text for a code ("Error_Write", ...).
  static std::string question_text(uint8_t code);
  static std::string answer_name(int answer);

 protected:
  // How the front end asks: the text, the caption, the buttons.
  virtual int show_question(const std::string& text, const std::string& caption, Buttons buttons, DialogKind kind) = 0;
  virtual void show_progress() {}
  // The front end's controls (pause, stop), looked at before every progress
  // report and while paused.
  virtual void poll_controls() {}
  // One wait of a pause: the front end stays responsive.
  virtual void pause_step();

 private:
  void raise_pending();
  std::vector<std::unique_ptr<TBlockDisk>> disks_;
  OpticalOpener optical_open_ = system_optical_opener();
  std::string sysfs_ = "/sys";  // where the listing was read, and is read again
  std::vector<fs::BlockDeviceRecord> refused_;  // seen but never offered, with why
  std::vector<std::string> refused_why_;
  std::unique_ptr<fs::DeviceEvents> events_;  // from just before the listing
  std::vector<std::string> replaced_;         // names added or removed since
  TFSReport* report_ = nullptr;
  bool no_intervention_ = false;
  bool paused_ = false;
  std::unique_ptr<XAbort> pending_;
};

// The same device under the same name: numbers, size, place on its disk,
// image file, serial and model all as they were.
bool same_device(const fs::BlockDeviceRecord& a, const fs::BlockDeviceRecord& b);

enum class RunStatus { none, completed, error, aborted };

struct RunResult {
  RunStatus status = RunStatus::none;
  // Per disk: wiped (and verified where the method asks) with no block skipped.
  std::vector<bool> clean;
  std::vector<std::string> messages;  // what the person is shown per failed disk
};

// The run over the chosen disks: report header per disk, the wipe with the
// options, an error ends that disk and the run goes on, an abort ends the run.
RunResult run_wipe(TDiskManager& sink, const std::vector<TBlockDisk*>& disks, method& m, const TFSOptions& options,
                   TFSReport& report);

// The category text the user is shown for a failure of this class; a class
// without a text of its own shows the generic one. Never the class name:
// that and the diagnostic message belong to the exception log.
std::string category_text(const XException& e);
// The category text, the device or file it concerns, and the system's
// reason in brackets when there is one.
std::string shown_text(const XException& e, const std::string& subject);

}  // namespace vp::disk
