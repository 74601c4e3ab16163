// SPDX-License-Identifier: GPL-3.0-or-later
#include "diskwiper/drive_erase_console.h"

#include <cmath>

#include "diskwiper/block_disk.h"
#include "diskwiper/disk_texts.h"
#include "diskwiper/report.h"
#include "diskwiper/wipe_run.h"
#include "platform/append_file.h"

namespace vp::disk {

namespace {

// Joins the names of the methods that pass drive_erase_refusal for this device with ", ", in the
// order of the name table; the result is empty when none passes, which callers use to mean "offer
// nothing".
std::string offered_names(const fs::DriveEraseCaps& caps, const fs::BlockDeviceRecord& r) {
  std::string out;
  for (DriveErase e : drive_erases_offered(caps, r)) out += (out.empty() ? "" : ", ") + std::string(drive_erase_name(e));
  return out;
}

// The security state said wherever the commands are.
std::string security_notes(const fs::DriveEraseCaps& caps) {
  // Each set flag adds a space and its text; locked is reported in place of enabled, never both,
  // while frozen is added whichever of the two applies.
  std::string out;
  if (caps.security_frozen) out += " " + blankora_text("CONSOLE_SECURITYFROZEN");
  if (caps.security_locked) out += " " + blankora_text("CONSOLE_SECURITYLOCKED");
  else if (caps.security_enabled) out += " " + blankora_text("CONSOLE_SECURITYENABLED");
  return out;
}

}  // namespace

// Loop and virtual disks only ever show the methods offered, with the not-run note, or nothing at
// all; other devices first list every command name the drive reported, then the security state,
// then the offered methods.
std::string drive_erase_text(const fs::BlockDeviceRecord& r, const fs::DriveEraseCaps& caps) {
  const std::string offered = offered_names(caps, r);
  if (r.kind == fs::StorageKind::loop || r.kind == fs::StorageKind::virtual_disk) {
    if (offered.empty()) return {};
    return offered + " " + blankora_text("CONSOLE_DRIVEERASE_NOTRUN");
  }
  std::string out;
  for (const std::string& n : fs::drive_erase_names(caps)) out += (out.empty() ? "" : ", ") + n;
  // For a drive that was not queried, the unknown text and the reason in caps.not_queried come
  // first; any names still known follow after "; ".
  if (!caps.queried) out = blankora_text("CONSOLE_DRIVEERASE_UNKNOWN") + " " + caps.not_queried + (out.empty() ? "" : "; " + out);
  // No names and a queried drive: the "none" text stands alone.
  if (out.empty()) out = blankora_text("CONSOLE_DRIVEERASE_NONE");
  out += security_notes(caps);
  // Offered methods come last, marked as not run, since this text only describes them.
  if (!offered.empty()) out += "; " + blankora_text("CONSOLE_DRIVEERASE_METHODS") + " " + offered + " " + blankora_text("CONSOLE_DRIVEERASE_NOTRUN");
  return out;
}

// Queries the capabilities itself and builds one tab-separated line: the storage kind, then the
// offered methods or "-" when none pass.
std::string drive_erase_list_text(const fs::BlockDeviceRecord& r) {
  const fs::DriveEraseCaps caps = fs::drive_erase_caps(r);
  std::string offered = offered_names(caps, r);
  if (offered.empty()) offered = "-";
  std::string line = std::string(fs::storage_kind_name(r.kind)) + "\t" + offered;
  // The unknown column is left out for loop and virtual disks, as in drive_erase_text.
  if (!caps.queried && r.kind != fs::StorageKind::loop && r.kind != fs::StorageKind::virtual_disk)
    line += "\t" + blankora_text("CONSOLE_DRIVEERASE_UNKNOWN") + " " + caps.not_queried;
  return line + security_notes(caps);
}

// Checks run in order and the first key found wins: the refusal from what the drive reports now,
// the other-namespaces check for whole-drive NVMe commands, then mounts. `caps` is overwritten by
// the fresh query even when a check refuses, so the caller can show it.
std::string drive_erase_check(DriveErase e, const TBlockDisk& d, fs::DriveEraseCaps& caps) {
  caps = fs::drive_erase_caps(d.record());
  if (std::string why = drive_erase_refusal(e, caps, d.record()); !why.empty()) {
    // A drive the bridge hides: say that, not that the drive lacks the command.
    if (why == "DRIVEERASE_NOTOFFERED" && !caps.queried && drive_erase_whole_drive(e) &&
        d.record().kind == fs::StorageKind::usb)
      return "DRIVEERASE_BRIDGE";
    return why;
  }
  // A sanitize or format reaches every namespace of the drive, the ones
  // never chosen too.
  if (drive_erase_whole_drive(e) && caps.nvme && !fs::same_drive_disks(d.record()).empty())
    return "DRIVEERASE_OTHERNAMESPACES";
  // Nothing mounted is reached: the command runs with the device held exclusively.
  if (!d.mounts().empty()) return "DRIVEERASE_MOUNTED";
  // Empty means the method may run on this disk.
  return {};
}

// Two or three lines: the command with its --method name, the whole-drive warning only for
// whole-drive methods, and whether the run can be stopped.
std::vector<std::string> drive_erase_confirmation_lines(DriveErase e, const fs::DriveEraseCaps& caps) {
  std::vector<std::string> out;
  out.push_back(blankora_text("REPORT_DRIVECOMMAND") + " " + drive_erase_command(e, caps) + " (--method=" + drive_erase_name(e) + ")");
  if (drive_erase_whole_drive(e)) out.push_back(blankora_text("DRIVEERASE_WHOLEDRIVE"));
  out.push_back(blankora_text(drive_erase_stoppable(e) ? "CONSOLE_DRIVEERASE_STOPPABLE" : "DRIVEERASE_CANNOTSTOP"));
  return out;
}

void print_drive_erase_confirmation(std::FILE* out, DriveErase e, const fs::DriveEraseCaps& caps) {
  for (const std::string& line : drive_erase_confirmation_lines(e, caps)) std::fprintf(out, "    %s\n", line.c_str());
}

// Runs one method through run_drive_erase, prints progress, writes the report lines and fills
// `fact`; `stopped` is reset first so a run that never starts reports false.
bool run_drive_erase_on(DriveErase e, TBlockDisk& d, const fs::DriveEraseCaps& caps, TFSReport& report, DeviceFact& fact,
                        const DriveEraseConsoleRun& how, std::vector<std::string>& messages, bool& stopped) {
  stopped = false;
  report.BeginDisk(d);
  DriveEraseJob job;
  job.kind = e;
  job.caps = caps;
  job.device = d.record();
  job.size = static_cast<uint64_t>(d.fSize);
  job.clock = how.clock;
  job.poll_seconds = how.poll_seconds;
  // The job's stop flag is set only inside the progress callback, from how.stop, so a stop request
  // takes effect at the next progress report the run makes.
  std::atomic<bool> stop{false};
  job.stop = &stop;
  bool printed = false;
  // Starts below any shown value (the lowest is -1), so the first progress call always prints.
  double last = -2;
  job.progress = [&](double f, const std::string& what) {
    if (how.stop && how.stop()) stop = true;
    if (how.progress) {
      how.progress(f, what);
      return;
    }
    if (how.out == nullptr) return;
    // A line per whole percent at most.
    const double shown = f < 0 ? -1 : std::floor(f * 100);
    if (shown == last) return;
    last = shown;
    const std::string pct = f < 0 ? "--" : std::to_string(static_cast<int>(shown)) + "%";
    // "\r" rewrites the same console line; the three fills replace the pattern's "%s" marks in
    // turn with the device name, the step text and the percentage.
    std::fprintf(how.out, "\r%s   ", fill(fill(fill(blankora_text("CONSOLE_DRIVEPROGRESS"), d.fName), what), pct).c_str());
    std::fflush(how.out);
    // Tells the code after the run to end the overwritten progress line with a newline.
    printed = true;
  };
  job.tell_person = [&how](const std::string& text) {
    if (how.tell_person) how.tell_person(text);
    else if (how.err != nullptr) std::fprintf(how.err, "blankora: %s\n", text.c_str());
  };

  std::unique_ptr<fs::DriveTransport> own;
  DriveEraseResult r;
  r.command = drive_erase_command(e, caps);
  job.transport = how.transport;
  // Without a transport from `how`, the device's own is opened here; `own` keeps it alive until
  // the function returns.
  if (job.transport == nullptr) {
    int err = 0;
    own = fs::open_drive_transport(d.record().path, err);
    job.transport = own.get();
    // When opening fails, run_drive_erase is never called; the report below is still written from
    // `r`, which then carries the command text and this message.
    if (own == nullptr) r.messages.push_back(blankora_text("DRIVEERASE_NOTDELIVERED") + " " + d.record().path + " (" + system_message(err) + ")");
  }
  if (job.transport != nullptr) r = run_drive_erase(job);
  if (printed) std::fputc('\n', how.out);

  // The report lines are written whether the command ran, failed or was stopped.
  report.WriteLine(blankora_text("REPORT_DRIVECOMMAND") + " " + r.command);
  report.WriteLine(blankora_text("REPORT_DRIVESTATUS") + " " + (r.drive_status.empty() ? blankora_text("CERT_UNKNOWN") : r.drive_status));
  const std::string readback = blankora_text("REPORT_READBACK") + " " + drive_readback_text(r.verification, r.found);
  report.WriteLine(readback);
  if (how.out != nullptr)
    std::fprintf(how.out, "  %s %s\n  %s\n", blankora_text("REPORT_DRIVESTATUS").c_str(),
               (r.drive_status.empty() ? blankora_text("CERT_UNKNOWN") : r.drive_status).c_str(), readback.c_str());
  for (const std::string& m : r.messages) report.WriteLine(m);
  report.WriteLine("");

  const bool erased = r.end == DriveEraseResult::End::erased;
  stopped = r.end == DriveEraseResult::End::stopped;
  fact.drive_command = r.command;
  fact.drive_status = r.drive_status;
  fact.found = r.found;
  fact.verification = r.verification;
  fact.first_difference = r.first_difference;
  fact.messages = r.messages;
  // Outcome: erased when the run ended erased, else aborted when stopped, else error.
  fact.outcome = outcome_word(erased, stopped ? RunStatus::aborted : RunStatus::error);
  messages = r.messages;
  return erased;
}

}  // namespace vp::disk
