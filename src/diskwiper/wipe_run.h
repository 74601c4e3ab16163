// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One wipe run over the devices a person chose, shared by the console and
// the wizard so that both refuse the same devices and wipe, record and end
// the same way: the checks before the confirmation, the record of the run,
// and the loop that re-checks each device right before it is written,
// wipes it, records it and decides whether the run goes on.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "diskwiper/disk_manager.h"
#include "diskwiper/wipe_record.h"

namespace vp::disk {

// A refusal before the confirmation: the text key and what it concerns.
using Refusal = std::pair<std::string, std::string>;

// Why the chosen devices may not be wiped together (empty: they may): an
// extended partition (with the logical partitions it holds), a device the
// account may not write or that is read-only now, a disk and one of its own
// partitions in one run.
std::vector<Refusal> refusals(const TDiskManager& manager, const std::vector<TBlockDisk*>& chosen);
// Why one listed device may not be offered at all, the text key; empty
// when it may (the extended partition, the account's write access, a
// device read-only now).
std::string offer_refusal(const TDiskManager& manager, const TBlockDisk& d);

// Why a file the run writes for a person (report, certificate) may not be
// written there, in words; empty when it may (or when `path` is empty): a
// name that would take it into a device, a FIFO or through a link is
// refused while nothing is wiped yet.
std::string output_refusal(const std::string& path);

// The record of a run before its first device: product, machine, person,
// method with its passes (none for the drive's own erase, which writes no
// pass of `m`), the devices as listed.
WipeRecord begin_record(const std::string& method_name, const method& m, const std::vector<TBlockDisk*>& chosen,
                        bool drive_erase);

// The outcome the record gives a device or the run: "wiped" (as asked),
// "aborted" (stopped), "not wiped".
const char* outcome_word(bool clean, RunStatus status);

struct RunHooks {
  // Before device i is checked and written.
  std::function<void(std::size_t i, TBlockDisk& d)> starts;
  // After device i: the run's result for it and whether it is wiped as asked.
  std::function<void(std::size_t i, TBlockDisk& d, const RunResult& r, bool clean)> ended;
  // With the ask-after-wipe option, after every device but the last (the
  // console) or every device (the wizard, which offers the disk viewer):
  // false stops the run before the next device is written.
  std::function<bool(std::size_t i, TBlockDisk& d, bool last)> go_on;
  bool ask_after_last = false;
  // The drive's own erase instead of overwriting, when set: it writes the
  // report's lines and the device's facts itself, gives its messages and
  // whether the person stopped it, and answers whether the device was
  // erased as the command promises.
  std::function<bool(std::size_t i, TBlockDisk& d, DeviceFact& fact, std::vector<std::string>& messages,
                     bool& stopped)>
      own_erase;
};

struct ChosenResult {
  RunResult result;
  bool wiped = false;  // every device wiped (and verified where asked), not stopped
};

// Wipes `chosen` in order with `m`; the report gets every device and its
// closing line, `record` every device's facts and the run's end and outcome.
ChosenResult run_chosen(TDiskManager& manager, const std::vector<TBlockDisk*>& chosen, method& m,
                        const TFSOptions& options, TFSReport& report, WipeRecord& record, const RunHooks& hooks);

}  // namespace vp::disk
