// SPDX-License-Identifier: GPL-3.0-or-later
#include "diskwiper/wipe_run.h"

#include <algorithm>
#include <cerrno>
#include <utility>

#include "common/product_version.h"
#include "diskwiper/disk_texts.h"
#include "platform/accounts.h"
#include "platform/block_device.h"
#include "platform/local_time.h"
#include "platform/output_file.h"
#include "platform/append_file.h"

namespace vp::disk {

namespace {

// The listing left read-only devices out, but a device may be set read-only
// after it (the wizard's list stays up): the kernel's flag as it is now.
bool now_read_only(const TBlockDisk& d) {
  fs::Fd fd;
  if (fs::open_block_device(d.fName, false, false, fd, false) != 0) return false;
  bool ro = false;
  return fs::device_read_only(fd.get(), ro) == 0 && ro;
}

// Why the device may not be written now, the text key; empty when it may.
std::string write_refusal(const TBlockDisk& d) {
  const int e = fs::device_write_access(d.fName);
  if (e == EACCES || e == EPERM) return "CONSOLE_NEEDSROOT";
  // A recorder's read-only flag is the block layer's, which its own erase
  // commands do not pass through.
  if (e == EROFS || (!d.record().optical && now_read_only(d))) return "CONSOLE_READONLY";
  return {};
}

// Every reason the device may not be wiped, each with what it concerns:
// the extended partition (with the logical partitions it holds), then the
// write access (a device set read-only since the listing too).
std::vector<Refusal> device_refusals(const TDiskManager& manager, const TBlockDisk& d, bool first_only) {
  std::vector<Refusal> out;
  std::vector<std::string> inside;
  if (const std::string why = manager.extended_refusal(d, inside); !why.empty()) {
    std::string names;
    for (const std::string& n : inside) names += (names.empty() ? "" : ", ") + n;
    out.emplace_back(why, d.fName + (names.empty() ? "" : " (" + names + ")"));
  }
  // Listing asks for the first reason only: the device is not opened again.
  if (first_only && !out.empty()) return out;
  if (std::string why = write_refusal(d); !why.empty()) out.emplace_back(std::move(why), d.fName);
  return out;
}

}  // namespace

std::string offer_refusal(const TDiskManager& manager, const TBlockDisk& d) {
  const std::vector<Refusal> why = device_refusals(manager, d, true);
  return why.empty() ? std::string() : why.front().first;
}

std::vector<Refusal> refusals(const TDiskManager& manager, const std::vector<TBlockDisk*>& chosen) {
  std::vector<Refusal> out;
  // Each device asked again as the list asked it: what changed since (a
  // device set read-only) is told before the confirmation, not after.
  for (TBlockDisk* d : chosen)
    for (Refusal& r : device_refusals(manager, *d, false)) out.push_back(std::move(r));
  // A disk and one of its own partitions in one run would be wiped twice.
  for (TBlockDisk* d : chosen)
    if (d->fOwner != nullptr && std::find(chosen.begin(), chosen.end(), d->fOwner) != chosen.end())
      out.emplace_back("CONSOLE_UNLISTED", d->fName);
  return out;
}

std::string output_refusal(const std::string& path) {
  if (path.empty()) return {};
  const int e = check_output_file(path);
  if (e == 0) return {};
  return e == ELOOP    ? blankora_text("OUTPUT_LINK")
         : e == EISDIR ? blankora_text("OUTPUT_FOLDER")
         : e == EINVAL ? blankora_text("OUTPUT_SPECIAL")
         : e == EPERM  ? blankora_text("OUTPUT_FOREIGN")
                       : system_message(e);
}

WipeRecord begin_record(const std::string& method_name, const method& m, const std::vector<TBlockDisk*>& chosen,
                        bool drive_erase) {
  WipeRecord record;
  record.product = blankora_text("CERT_PRODUCTNAME");
  record.version = std::string(product_version());
  record.host = this_host_name();
  record.operator_name = operator_account_name();
  record.method_name = method_name;
  // Optical discs are erased by their drives: the method writes no pass
  // on a run of nothing else.
  const bool all_optical = !chosen.empty() && std::all_of(chosen.begin(), chosen.end(), [](const TBlockDisk* d) {
    return d->fKind == DriveKind::optical;
  });
  if (!drive_erase && !all_optical) record.passes = pass_facts(m);
  record.started = iso8601_now();
  for (TBlockDisk* d : chosen) record.devices.push_back(device_fact(*d));
  return record;
}

const char* outcome_word(bool clean, RunStatus status) {
  return clean ? "wiped" : status == RunStatus::aborted ? "aborted" : "not wiped";
}

ChosenResult run_chosen(TDiskManager& manager, const std::vector<TBlockDisk*>& chosen, method& m,
                        const TFSOptions& options, TFSReport& report, WipeRecord& record, const RunHooks& hooks) {
  const bool reads_back =
      std::any_of(record.passes.begin(), record.passes.end(), [](const PassFact& p) { return p.read_back; });
  ChosenResult out;
  RunResult& result = out.result;
  std::vector<TBlockDisk*> one(1);
  for (std::size_t i = 0; i < chosen.size(); ++i) {
    TBlockDisk* d = chosen[i];
    DeviceFact& fact = record.devices.at(i);
    fact.started = iso8601_now();
    if (hooks.starts) hooks.starts(i, *d);
    RunResult r;
    bool own = false;
    // The confirmation may be long past: a device replaced meanwhile under
    // the same name is not the one the person agreed to.
    if (const std::string why = manager.changed_since_listing(*d); !why.empty()) {
      report.BeginDisk(*d);
      const std::string said = blankora_text(why) + " " + d->fName;
      report.WriteLine(said);
      r.status = RunStatus::error;
      r.clean = {false};
      r.messages = {said};
    } else if (hooks.own_erase) {
      bool stopped = false;
      const bool erased = hooks.own_erase(i, *d, fact, r.messages, stopped);
      r.status = stopped ? RunStatus::aborted : erased ? RunStatus::completed : RunStatus::error;
      r.clean = {erased};
      own = true;
    } else {
      one[0] = d;
      r = run_wipe(manager, one, m, options, report);
    }
    const bool clean = r.status == RunStatus::completed && r.clean.at(0);
    if (hooks.ended) hooks.ended(i, *d, r, clean);
    fact.ended = iso8601_now();
    // The drive's own erase recorded its facts as the drive reported them.
    if (!own)
      finish_device_fact(fact, *d, outcome_word(clean, r.status), reads_back, r.messages);
    result.clean.push_back(clean);
    for (const std::string& msg : r.messages) result.messages.push_back(msg);
    if (r.status == RunStatus::aborted) {
      result.status = RunStatus::aborted;
      break;
    }
    if (r.status == RunStatus::error) result.status = RunStatus::error;
    // What to do after this disk: an abort is raised by the next disk's
    // first progress report, before it is written.
    const bool last = i + 1 == chosen.size();
    if (options.SHowAskDialog && hooks.go_on && (!last || hooks.ask_after_last) && !hooks.go_on(i, *d, last) && !last) {
      // The drive's own erase never asks the manager between two disks:
      // the run ends here, before the next drive is sent anything.
      if (hooks.own_erase) {
        result.status = RunStatus::aborted;
        break;
      }
      manager.request_abort(blankora_text("USERABORTMESSAGE"));
    }
  }
  out.wiped = result.status != RunStatus::aborted && result.clean.size() == chosen.size() &&
              std::all_of(result.clean.begin(), result.clean.end(), [](bool b) { return b; });
  if (result.status == RunStatus::none) result.status = RunStatus::completed;
  report.Finish(out.wiped ? TFSReport::Outcome::completed
                : result.status == RunStatus::aborted ? TFSReport::Outcome::stopped
                                                      : TFSReport::Outcome::failed);
  record.ended = iso8601_now();
  record.outcome = outcome_word(out.wiped, result.status);
  return out;
}

}  // namespace vp::disk
