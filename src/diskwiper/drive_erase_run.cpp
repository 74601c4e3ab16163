// SPDX-License-Identifier: GPL-3.0-or-later
#include "diskwiper/drive_erase_run.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "diskwiper/disk_texts.h"
#include "platform/entropy.h"
#include "platform/append_file.h"

namespace vp::disk {

namespace {

// One day in milliseconds, the timeout handed to the drive for a format and for an erase unit
// whose drive gives no estimate.
constexpr uint32_t kDayMs = 24u * 3600u * 1000u;
// One mebibyte: the size of each read in the read-back plan.
constexpr uint64_t kReadUnit = 1ull << 20;

struct Named {
  DriveErase e;
  const char* name;
};
// The one table of methods and their command-line names; its order is the order of
// all_drive_erases and of drive_erases_offered.
constexpr Named kNames[] = {
    {DriveErase::sanitize_crypto, "sanitize-crypto"},
    {DriveErase::sanitize_block, "sanitize-block"},
    {DriveErase::sanitize_overwrite, "sanitize-overwrite"},
    {DriveErase::format_secure, "format-secure"},
    {DriveErase::ata_security_erase, "ata-security-erase"},
    {DriveErase::discard, "discard"},
    {DriveErase::secure_discard, "secure-discard"},
};

bool is_sanitize(DriveErase e) {
  return e == DriveErase::sanitize_crypto || e == DriveErase::sanitize_block || e == DriveErase::sanitize_overwrite;
}

// Four upper-case hex digits and "h", e.g. 26 gives "001Ah".
std::string hex16(uint16_t v) {
  char b[16];
  std::snprintf(b, sizeof b, "%04Xh", v);
  return b;
}

// A system error wins over registers; no registers at all gives the short text; otherwise a
// register dump, flagged when only part of the registers came back.
std::string ata_registers(const fs::AtaAnswer& a) {
  if (a.err != 0) return system_message(a.err);
  if (!a.registers) return blankora_text("DRIVEERASE_NOREGISTERS_SHORT");
  char b[96];
  std::snprintf(b, sizeof b, "ATA status %02Xh, error %02Xh, count %04Xh", a.status, a.error, a.count);
  return a.partial ? std::string(b) + " (" + blankora_text("DRIVEERASE_PARTIALREGS") + ")" : std::string(b);
}

std::string nvme_status(const fs::NvmeAnswer& a) {
  if (a.err != 0) return system_message(a.err);
  return "NVMe status " + hex16(a.status);
}

std::string nvme_action_name(uint8_t action) {
  switch (action) {
    case 1: return "exit failure mode";
    case 2: return "block erase";
    case 3: return "overwrite";
    case 4: return "crypto erase";
    default: return "action " + std::to_string(action);
  }
}

// Any status not matched explicitly reads "unknown"; the raw value is always shown with the log's
// name for NVMe or ATA.
std::string sanitize_words(const fs::SanitizeState& s, bool nvme) {
  const char* what = s.status == fs::SanitizeState::Status::completed   ? "completed"
                     : s.status == fs::SanitizeState::Status::in_progress ? "in progress"
                     : s.status == fs::SanitizeState::Status::failed      ? "failed"
                     : s.status == fs::SanitizeState::Status::never       ? "none run"
                                                                          : "unknown";
  return std::string(nvme ? "sanitize status log SSTAT " : "SANITIZE STATUS EXT count ") + hex16(s.raw) + ": " + what;
}

// One run of the procedure with its result under construction.
class Run {
 public:
  // Uses the job's clock when its `now` is set, otherwise the steady clock; the command text is
  // set first so that every result, failed ones too, names the command.
  explicit Run(const DriveEraseJob& job) : job_(job), clock_(job.clock.now ? job.clock : steady_drive_clock()) {
    r_.command = drive_erase_command(job.kind, job.caps);
  }

  // The refusal check is repeated at run time, then the kind selects one procedure; the read-back
  // runs only after a procedure reports success.
  DriveEraseResult go() {
    const DriveErase k = job_.kind;
    if (const std::string why = drive_erase_refusal(k, job_.caps, job_.device); !why.empty()) return fail(why);
    bool done = false;
    if (is_sanitize(k)) done = job_.caps.nvme ? nvme_sanitize() : ata_sanitize();
    else if (k == DriveErase::format_secure) done = nvme_format();
    else if (k == DriveErase::ata_security_erase) done = security_erase();
    else done = discard(k == DriveErase::secure_discard);
    // A failed or stopped procedure returns its result without any read-back.
    if (!done) return r_;
    verify();
    return r_;
  }

 private:
  // Marks the run failed and records the message; the bool procedures call it as `fail(...),
  // false`, so the comma operator returns false after recording.
  DriveEraseResult fail(const std::string& key, const std::string& detail = {}) {
    r_.end = DriveEraseResult::End::failed;
    say(key, detail);
    return r_;
  }
  void say(const std::string& key, const std::string& detail = {}) {
    r_.messages.push_back(blankora_text(key) + (detail.empty() ? "" : " " + detail));
  }
  // No stop flag in the job means a stop is never asked.
  bool stop_asked() const { return job_.stop != nullptr && job_.stop->load(); }
  void progress(double f, const std::string& what) {
    if (job_.progress) job_.progress(f, what);
  }

  // Follows a sanitize to its end by asking the drive for its state in
  // turn with a wait between; false when it did not complete.
  template <class Ask>
  bool follow(Ask ask, uint32_t estimate_s) {
    // Example: an estimate of 100 s gives max(600, 300) = 600 s; 1000 s gives 3000 s; no estimate
    // gives a day, unless the job sets its own limit.
    const double limit = job_.time_limit_seconds > 0 ? job_.time_limit_seconds
                         : estimate_s > 0            ? std::max(600.0, 3.0 * estimate_s)
                                                     : 86400.0;
    const double start = clock_.now();
    for (;;) {
      fs::SanitizeState s;
      std::string why;
      // A failed status query ends the following as a failure, even while the drive may still be
      // working.
      if (!ask(s, why)) {
        fail("DRIVEERASE_NOSTATUS", why);
        return false;
      }
      // drive_status always holds the words of the last status read.
      r_.drive_status = why;
      switch (s.status) {
        case fs::SanitizeState::Status::completed:
          progress(1.0, r_.command);
          return true;
        case fs::SanitizeState::Status::failed:
          fail("DRIVEERASE_SANITIZEFAILED");
          return false;
        // A sanitize with no record of running or unknown status, right after it was started or
        // found, counts as not started.
        case fs::SanitizeState::Status::never:
        case fs::SanitizeState::Status::unknown:
          fail("DRIVEERASE_NOTSTARTED");
          return false;
        case fs::SanitizeState::Status::in_progress:
          break;
      }
      // Stopping ends only the following: no command is sent to the drive, and the result says so.
      progress(s.progress, r_.command);
      if (stop_asked()) {
        r_.end = DriveEraseResult::End::stopped;
        say("DRIVEERASE_STOPPEDFOLLOWING");
        return false;
      }
      if (clock_.now() - start >= limit) {
        fail("DRIVEERASE_TIMEOUT");
        return false;
      }
      // The wait between two status reads is the job's poll_seconds.
      clock_.sleep(job_.poll_seconds);
    }
  }

  bool nvme_sanitize() {
    const fs::NvmeSanitizeAction action = job_.kind == DriveErase::sanitize_crypto ? fs::NvmeSanitizeAction::crypto_erase
                                          : job_.kind == DriveErase::sanitize_block ? fs::NvmeSanitizeAction::block_erase
                                                                                    : fs::NvmeSanitizeAction::overwrite;
    auto ask = [&](fs::SanitizeState& s, std::string& why) {
      fs::NvmeAdminCommand log = fs::nvme_sanitize_log();
      const fs::NvmeAnswer a = job_.transport->nvme_admin(log);
      if (a.err != 0 || a.status != 0) {
        why = nvme_status(a);
        return false;
      }
      s = fs::read_nvme_sanitize_log(log.data, action);
      why = sanitize_words(s, true);
      return true;
    };
    fs::SanitizeState before;
    std::string why;
    // Without a readable sanitize log nothing is started, since the run could not be followed.
    if (!ask(before, why)) return fail("DRIVEERASE_NOSTATUS", why), false;
    // A sanitize already running is followed instead of starting another; the command text then
    // names the action found in the log, which may differ from the one chosen.
    if (before.status == fs::SanitizeState::Status::in_progress) {
      r_.followed_running = true;
      r_.command = blankora_text("DRIVEERASE_FOLLOWEDCMD") + " NVMe Sanitize (84h), " + nvme_action_name(before.action);
      say("DRIVEERASE_RUNNING");
    } else {
      // The namespace check is made only before starting a new sanitize, not when following one
      // already running.
      if (!one_namespace()) return false;
      if (before.status == fs::SanitizeState::Status::failed) say("DRIVEERASE_LASTFAILED");
      fs::NvmeAdminCommand cmd = fs::nvme_sanitize(action);
      const fs::NvmeAnswer a = job_.transport->nvme_admin(cmd);
      if (a.err != 0) return fail("DRIVEERASE_NOTDELIVERED", system_message(a.err)), false;
      if (a.status != 0) {
        r_.drive_status = nvme_status(a);
        return fail("DRIVEERASE_REFUSED", r_.drive_status), false;
      }
    }
    // The estimate comes from the log read before the start.
    return follow(ask, before.estimate_s);
  }

  // A sanitize erases every namespace of the subsystem, the ones no block
  // device shows too: it starts only on a drive that holds one. A drive
  // that cannot say how many it holds is not sanitized.
  bool one_namespace() {
    fs::NvmeAdminCommand id = fs::nvme_identify_controller();
    const fs::NvmeAnswer ia = job_.transport->nvme_admin(id);
    if (ia.err != 0 || ia.status != 0) return fail("DRIVEERASE_NAMESPACESUNKNOWN", nvme_status(ia)), false;
    fs::DriveEraseCaps controller;
    fs::read_nvme_identify(id.data.data(), controller);
    // A controller that allows at most one namespace passes without any listing.
    if (controller.namespaces_max <= 1) return true;
    std::vector<uint32_t> ids;
    // First the active list, then the allocated list only when namespace management is supported;
    // IDs from both are merged without duplicates.
    for (const bool allocated : {false, true}) {
      if (allocated && !controller.namespace_management) break;
      fs::NvmeAdminCommand list = fs::nvme_namespace_list(allocated);
      const fs::NvmeAnswer la = job_.transport->nvme_admin(list);
      if (la.err != 0 || la.status != 0) return fail("DRIVEERASE_NAMESPACESUNKNOWN", nvme_status(la)), false;
      for (const uint32_t n : fs::read_nvme_namespace_list(list.data))
        if (std::find(ids.begin(), ids.end(), n) == ids.end()) ids.push_back(n);
    }
    if (ids.size() <= 1) return true;
    std::sort(ids.begin(), ids.end());
    // Example: IDs {2, 1} give "NSID 1, 2" after sorting.
    std::string named = "NSID";
    for (std::size_t i = 0; i < ids.size(); ++i) named += (i == 0 ? " " : ", ") + std::to_string(ids[i]);
    return fail("DRIVEERASE_OTHERNAMESPACES", named), false;
  }

  bool ata_sanitize() {
    const fs::AtaSanitize feature = job_.kind == DriveErase::sanitize_crypto ? fs::AtaSanitize::crypto_scramble
                                    : job_.kind == DriveErase::sanitize_block ? fs::AtaSanitize::block_erase
                                                                              : fs::AtaSanitize::overwrite;
    bool bridge = false;
    // `bridge` keeps whether the last status answer was refused on the way, to pick the failure
    // text when the first query fails.
    auto ask = [&](fs::SanitizeState& s, std::string& why) {
      fs::AtaCommand c = fs::ata_sanitize_status();
      const fs::AtaAnswer a = job_.transport->ata(c);
      bridge = a.refused_on_way;
      // Partial registers are accepted only when they report a failure; missing registers or a
      // system error count as no status.
      if (a.err != 0 || !a.registers || (a.partial && !a.failed())) {
        why = ata_registers(a);
        return false;
      }
      s = fs::read_ata_sanitize_status(a);
      why = sanitize_words(s, false);
      return true;
    };
    fs::SanitizeState before;
    std::string why;
    // A drive whose status does not come back cannot be followed: nothing is started.
    if (!ask(before, why)) return fail(bridge ? "DRIVEERASE_BRIDGE" : "DRIVEERASE_NOREGISTERS", why), false;
    if (before.status == fs::SanitizeState::Status::in_progress) {
      r_.followed_running = true;
      r_.command = blankora_text("DRIVEERASE_FOLLOWEDCMD") + " ATA SANITIZE DEVICE (B4h)";
      say("DRIVEERASE_RUNNING");
    } else {
      if (before.status == fs::SanitizeState::Status::failed) say("DRIVEERASE_LASTFAILED");
      fs::AtaCommand cmd = fs::ata_sanitize(feature);
      const fs::AtaAnswer a = job_.transport->ata(cmd);
      if (a.refused_on_way) return fail("DRIVEERASE_BRIDGE", ata_registers(a)), false;
      if (a.err != 0) return fail("DRIVEERASE_NOTDELIVERED", system_message(a.err)), false;
      if (a.failed()) {
        r_.drive_status = ata_registers(a);
        return fail("DRIVEERASE_REFUSED", r_.drive_status), false;
      }
    }
    // ATA gives no estimate here, so the limit is a day unless the job sets one.
    return follow(ask, 0);
  }

  bool nvme_format() {
    const uint32_t nsid = job_.transport->nvme_namespace();
    // A transport that knows no namespace ID cannot address a format.
    if (nsid == 0) return fail("DRIVEERASE_NONAMESPACE"), false;
    // Where the controller formats (or secure-erases) all its namespaces
    // together, the format reaches the ones nobody chose as a sanitize
    // does: it runs only on a drive of one.
    if (job_.caps.format_all_namespaces && !one_namespace()) return false;
    fs::NvmeAdminCommand id = fs::nvme_identify_namespace(nsid);
    const fs::NvmeAnswer ia = job_.transport->nvme_admin(id);
    if (ia.err != 0 || ia.status != 0) return fail("DRIVEERASE_NOTDELIVERED", nvme_status(ia)), false;
    // -1 marks progress with no known fraction; the console shows it as "--".
    progress(-1, r_.command);
    // The namespace's identify data goes into the format command, with 2 when format_crypto is set
    // and 1 otherwise, matching the text drive_erase_command gives, and a one-day timeout.
    fs::NvmeAdminCommand cmd = fs::nvme_format(nsid, id.data, job_.caps.format_crypto ? 2 : 1, kDayMs);
    const fs::NvmeAnswer a = job_.transport->nvme_admin(cmd);
    if (a.err != 0) return fail("DRIVEERASE_NOTDELIVERED", system_message(a.err)), false;
    r_.drive_status = nvme_status(a);
    if (a.status != 0) return fail("DRIVEERASE_REFUSED", r_.drive_status), false;
    progress(1.0, r_.command);
    return true;
  }

  // SECURITY SET PASSWORD with a password of our own, ERASE PREPARE, ERASE
  // UNIT. The password never outlives a failure when the drive lets it go.
  bool security_erase() {
    // The state now, not as it was listed: a firmware may have frozen it since.
    fs::AtaCommand idc = fs::ata_identify();
    const fs::AtaAnswer ida = job_.transport->ata(idc);
    if (ida.refused_on_way) return fail("DRIVEERASE_BRIDGE"), false;
    if (ida.err != 0 || ida.failed()) return fail("DRIVEERASE_NOTDELIVERED", ata_registers(ida)), false;
    fs::DriveEraseCaps now;
    fs::read_ata_identify(fs::ata_identify_words(idc.data.data()), now);
    // The same refusal rules as before, judged on the drive's current state.
    if (const std::string why = drive_erase_refusal(job_.kind, now, job_.device); !why.empty()) return fail(why), false;

    fs::AtaPassword pw{};
    // The temporary password comes from the system's entropy source; every later command of this
    // run, clearing included, uses it.
    os_entropy(pw.data(), pw.size());
    fs::AtaCommand set = fs::ata_security_set_password(pw);
    const fs::AtaAnswer sa = job_.transport->ata(set);
    // Any failure here may still have left the password set, so clearing is attempted in both
    // branches.
    if (sa.refused_on_way || sa.err != 0 || sa.failed()) {
      if (sa.refused_on_way) {
        fail("DRIVEERASE_BRIDGE");
      } else {
        r_.drive_status = ata_registers(sa);
        fail("DRIVEERASE_REFUSED", r_.drive_status);
      }
      // An answer lost or garbled on the way back says nothing of what the
      // drive did: a password it took must not stay behind unknown.
      clear_if_set(pw, false);
      return false;
    }
    progress(-1, r_.command);
    fs::AtaCommand prep = fs::ata_security_erase_prepare();
    fs::AtaAnswer a = job_.transport->ata(prep);
    // The erase unit is sent only when the prepare was accepted; otherwise `a` keeps the prepare's
    // answer and leads to the failure path below.
    if (a.err == 0 && !a.failed()) {
      const bool enhanced = now.security_enhanced;
      const uint32_t minutes = enhanced ? now.enhanced_erase_minutes : now.erase_minutes;
      // The drive answers only when done: its own estimate twice over, a day when it gives none.
      const uint64_t ms = minutes > 0 ? std::min<uint64_t>(uint64_t{minutes} * 2 * 60000 + 600000, 0xFFFFFFFFu) : kDayMs;
      fs::AtaCommand unit = fs::ata_security_erase_unit(pw, enhanced, static_cast<uint32_t>(ms));
      a = job_.transport->ata(unit);
    }
    r_.drive_status = ata_registers(a);
    if (a.err == 0 && !a.failed() && !a.refused_on_way) {
      // The drive clears the password itself after an erase; where it did
      // not, it is cleared here.
      clear_if_set(pw, true);
      progress(1.0, r_.command);
      return true;
    }
    fail("DRIVEERASE_REFUSED", r_.drive_status);
    // After a failed prepare or erase unit the password is cleared directly, without first asking
    // whether it is set.
    clear_password(pw, false);
    return false;
  }

  // Asks the drive (twice, if need be) whether its security is enabled and
  // clears the temporary password if so. A drive that cannot tell gets the
  // password cleared all the same: where that fails, the person has it.
  void clear_if_set(const fs::AtaPassword& pw, bool erased) {
    // At most two identify attempts; the first usable answer decides whether to clear, and a drive
    // without security enabled is left alone.
    for (int ask = 0; ask < 2; ++ask) {
      fs::AtaCommand id = fs::ata_identify();
      const fs::AtaAnswer a = job_.transport->ata(id);
      if (a.err != 0 || a.failed() || a.refused_on_way) continue;
      fs::DriveEraseCaps now;
      fs::read_ata_identify(fs::ata_identify_words(id.data.data()), now);
      if (now.security_enabled) clear_password(pw, erased);
      return;
    }
    // Neither attempt gave a usable answer: clear anyway.
    clear_password(pw, erased);
  }

  // `erased`: the erase itself completed, only the password stayed.
  void clear_password(const fs::AtaPassword& pw, bool erased) {
    fs::AtaCommand dis = fs::ata_security_disable_password(pw);
    const fs::AtaAnswer d = job_.transport->ata(dis);
    if (d.err == 0 && !d.failed() && !d.refused_on_way) {
      say(erased ? "DRIVEERASE_ERASEDPASSWORDCLEARED" : "DRIVEERASE_PASSWORDCLEARED");
      return;
    }
    say(erased ? "DRIVEERASE_ERASEDPASSWORDLEFT" : "DRIVEERASE_PASSWORDLEFT");
    // The password goes to the person only through tell_person, never into the result's messages,
    // so it does not reach the report.
    if (job_.tell_person) job_.tell_person(blankora_text("DRIVEERASE_PASSWORDIS") + " " + fs::hex_bytes(pw.data(), pw.size()));
  }

  bool discard(bool secure) {
    // Rounded down to a multiple of 4096 with at least 4096: a chunk of 10000 gives 8192, a chunk
    // of 0 gives 4096.
    const uint64_t chunk = std::max<uint64_t>(job_.discard_chunk / 4096 * 4096, 4096);
    for (uint64_t at = 0; at < job_.size;) {
      if (stop_asked()) {
        r_.end = DriveEraseResult::End::stopped;
        // The message gives the byte offset reached, so the person knows how far the discard got.
        say("DRIVEERASE_DISCARDSTOPPED", std::to_string(at));
        return false;
      }
      const uint64_t n = std::min(chunk, job_.size - at);
      if (const int e = job_.transport->discard(at, n, secure); e != 0) {
        r_.drive_status = system_message(e);
        // An unsupported operation gets its own text; any other error names the offset where it
        // failed.
        if (e == EOPNOTSUPP) return fail(secure ? "DRIVEERASE_NOSECURE" : "DRIVEERASE_NODISCARD"), false;
        return fail("DRIVEERASE_DISCARDFAILED", std::to_string(at) + " (" + r_.drive_status + ")"), false;
      }
      at += n;
      progress(static_cast<double>(at) / static_cast<double>(job_.size), r_.command);
    }
    r_.drive_status = blankora_text("DRIVEERASE_DISCARDDONE");
    return true;
  }

  // What the command leaves: zeros where it is defined so, else whatever
  // the drive makes of it, reported as found.
  void verify() {
    const DriveErase k = job_.kind;
    // Zeros are expected only where the method defines them: an overwrite sanitize started by this
    // run, a normal (not enhanced) security erase, or a discard on a loop device or a drive whose
    // trimmed blocks read as zeros.
    const bool discard = k == DriveErase::discard || k == DriveErase::secure_discard;
    // A sanitize found running may be another action than the one chosen:
    // what it leaves is reported, not judged by the choice.
    const bool zeros = (k == DriveErase::sanitize_overwrite && !r_.followed_running) ||
                       (k == DriveErase::ata_security_erase && !job_.caps.security_enhanced) ||
                       (discard && (job_.device.kind == fs::StorageKind::loop || job_.caps.trim_reads_zeros));
    const std::vector<std::pair<uint64_t, uint64_t>> plan = read_back_plan(job_.size);
    uint64_t planned = 0;
    for (const auto& p : plan) planned += p.second;
    std::vector<uint8_t> buf;
    uint64_t nonzero = 0, first_nonzero = 0, total = 0;
    // -1 until the first byte is read; `uniform` stays true only while every byte equals that
    // first one.
    int first_byte = -1;
    bool uniform = true;
    for (const auto& [at, n] : plan) {
      if (stop_asked()) {
        r_.end = DriveEraseResult::End::stopped;
        say("DRIVEERASE_VERIFYSTOPPED");
        return;
      }
      buf.resize(n);
      if (const int e = job_.transport->read(at, buf.data(), n); e != 0) {
        r_.verification = "unreadable";
        r_.found = system_message(e);
        say("DRIVEERASE_UNREADABLE", std::to_string(at) + " (" + r_.found + ")");
        // A vendor-defined result may be a read error; a pattern promised is not.
        r_.end = zeros ? DriveEraseResult::End::failed : DriveEraseResult::End::erased;
        return;
      }
      for (uint64_t i = 0; i < n; ++i) {
        const uint8_t b = buf[i];
        if (first_byte < 0) first_byte = b;
        if (b != first_byte) uniform = false;
        // The post-increment tests the count before adding, so only the first nonzero byte sets
        // its offset.
        if (b != 0 && nonzero++ == 0) first_nonzero = at + i;
      }
      total += n;
      progress(static_cast<double>(total) / static_cast<double>(planned),
               blankora_text("DRIVEERASE_READINGBACK"));
    }
    r_.bytes_read = total;
    char what[160];
    // Three findings: all zeros, one repeated nonzero byte, or mixed with the count of nonzero
    // bytes; each is followed by the number of bytes read.
    if (nonzero == 0) std::snprintf(what, sizeof what, "%s", blankora_text("FOUND_ZEROS").c_str());
    else if (uniform) std::snprintf(what, sizeof what, blankora_text("FOUND_BYTE").c_str(), first_byte);
    else std::snprintf(what, sizeof what, blankora_text("FOUND_MIXED").c_str(), static_cast<unsigned long long>(nonzero));
    r_.found = std::string(what) + " (" + std::to_string(total) + " " + blankora_text("FOUND_BYTESREAD") + ")";
    // A zero promise with any nonzero byte fails at the first such offset; mixed data after a
    // discard fails too; everything else counts as erased, either matched or simply found.
    if (zeros && nonzero > 0) {
      r_.verification = "differs";
      r_.first_difference = first_nonzero;
      r_.end = DriveEraseResult::End::failed;
      say("DRIVEERASE_DIFFERS", std::to_string(first_nonzero));
    } else if (zeros) {
      r_.verification = "matched";
      r_.end = DriveEraseResult::End::erased;
    } else if (discard && !uniform) {
      // A discard is a hint the device may ignore: data still read back is data not erased.
      r_.verification = "differs";
      r_.first_difference = first_nonzero;
      r_.end = DriveEraseResult::End::failed;
      say("DRIVEERASE_DISCARDKEPT");
    } else {
      r_.verification = "found";
      r_.end = DriveEraseResult::End::erased;
    }
  }

  const DriveEraseJob& job_;
  DriveEraseClock clock_;
  DriveEraseResult r_;
};

}  // namespace

// Returns "" for a value not in the table.
const char* drive_erase_name(DriveErase e) {
  for (const Named& n : kNames)
    if (n.e == e) return n.name;
  return "";
}

// Exact, case-sensitive match against the table names; nullopt when none matches.
std::optional<DriveErase> drive_erase_by_name(const std::string& name) {
  for (const Named& n : kNames)
    if (name == n.name) return n.e;
  return std::nullopt;
}

std::vector<DriveErase> all_drive_erases() {
  std::vector<DriveErase> out;
  for (const Named& n : kNames) out.push_back(n.e);
  return out;
}

// The command's words for the report and confirmation; the sanitize prefix depends on whether the
// drive speaks NVMe or ATA.
std::string drive_erase_command(DriveErase e, const fs::DriveEraseCaps& c) {
  const std::string sanitize = c.nvme ? "NVMe Sanitize (84h), " : "ATA SANITIZE DEVICE (B4h), ";
  switch (e) {
    case DriveErase::sanitize_crypto: return sanitize + (c.nvme ? "crypto erase" : "CRYPTO SCRAMBLE EXT");
    case DriveErase::sanitize_block: return sanitize + (c.nvme ? "block erase" : "BLOCK ERASE EXT");
    case DriveErase::sanitize_overwrite: return sanitize + (c.nvme ? "overwrite, one pass of zeros" : "OVERWRITE EXT, one pass of zeros");
    case DriveErase::format_secure:
      return std::string("NVMe Format NVM (80h), ") + (c.format_crypto ? "cryptographic erase" : "user data erase");
    case DriveErase::ata_security_erase:
      return std::string("ATA SECURITY ERASE UNIT (F4h), ") + (c.security_enhanced ? "enhanced" : "normal");
    case DriveErase::discard: return "BLKDISCARD";
    case DriveErase::secure_discard: return "BLKSECDISCARD";
  }
  return {};
}

// Only the discards run in chunks with a stop check between them; the other commands run inside
// the drive.
bool drive_erase_stoppable(DriveErase e) { return e == DriveErase::discard || e == DriveErase::secure_discard; }

// Every method except the two discards reaches the whole drive.
bool drive_erase_whole_drive(DriveErase e) { return e != DriveErase::discard && e != DriveErase::secure_discard; }

std::string drive_erase_refusal(DriveErase e, const fs::DriveEraseCaps& c, const fs::BlockDeviceRecord& d) {
  // Whole-drive methods are refused on a partition before anything else is checked.
  if (drive_erase_whole_drive(e) && d.partition) return "DRIVEERASE_PARTITION";
  switch (e) {
    case DriveErase::sanitize_crypto:
      return (c.nvme ? c.sanitize_crypto : c.ata_sanitize_crypto) ? "" : "DRIVEERASE_NOTOFFERED";
    case DriveErase::sanitize_block:
      return (c.nvme ? c.sanitize_block : c.ata_sanitize_block) ? "" : "DRIVEERASE_NOTOFFERED";
    case DriveErase::sanitize_overwrite:
      return (c.nvme ? c.sanitize_overwrite : c.ata_sanitize_overwrite) ? "" : "DRIVEERASE_NOTOFFERED";
    case DriveErase::format_secure: return c.nvme && c.format_supported ? "" : "DRIVEERASE_NOTOFFERED";
    case DriveErase::ata_security_erase:
      // For the security erase the order is: not supported, frozen, locked, password already set;
      // the first that applies gives the key.
      if (!c.ata || !c.security_supported) return "DRIVEERASE_NOTOFFERED";
      if (c.security_frozen) return "DRIVEERASE_FROZEN";
      if (c.security_locked) return "DRIVEERASE_LOCKED";
      if (c.security_enabled) return "DRIVEERASE_PASSWORDSET";
      return "";
    case DriveErase::discard: return c.discard ? "" : "DRIVEERASE_NOTOFFERED";
    case DriveErase::secure_discard:
      // The block layer erases securely only through memory cards and
      // virtual disks whose host offers it; the kernel tells for sure when asked.
      return c.discard && (d.kind == fs::StorageKind::memory_card || d.kind == fs::StorageKind::virtual_disk)
                 ? ""
                 : "DRIVEERASE_NOTOFFERED";
  }
  // Reached only for a value outside the enum's listed cases.
  return "DRIVEERASE_NOTOFFERED";
}

// Keeps the name table's order, so listings and confirmations show methods in the same sequence.
std::vector<DriveErase> drive_erases_offered(const fs::DriveEraseCaps& caps, const fs::BlockDeviceRecord& device) {
  std::vector<DriveErase> out;
  for (const Named& n : kNames)
    if (drive_erase_refusal(n.e, caps, device).empty()) out.push_back(n.e);
  return out;
}

// The current time is in seconds as a double and sleep takes seconds; both can be replaced through
// the job's clock.
DriveEraseClock steady_drive_clock() {
  DriveEraseClock c;
  c.now = [] { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); };
  c.sleep = [](double s) { std::this_thread::sleep_for(std::chrono::duration<double>(s)); };
  return c;
}

// Up to 256 MiB is read whole in 1 MiB pieces, the last possibly shorter (2.5 MiB gives 1, 1 and
// 0.5 MiB); larger devices get 256 samples of 1 MiB each.
std::vector<std::pair<uint64_t, uint64_t>> read_back_plan(uint64_t size) {
  std::vector<std::pair<uint64_t, uint64_t>> out;
  constexpr uint64_t kWhole = 256ull << 20;
  constexpr uint64_t kSamples = 256;
  if (size <= kWhole) {
    for (uint64_t at = 0; at < size; at += kReadUnit) out.emplace_back(at, std::min(kReadUnit, size - at));
    return out;
  }
  for (uint64_t i = 0; i < kSamples; ++i) {
    // Offsets are spread evenly and rounded down to 4096: for 1 GiB, (1073741824 − 1048576) / 255
    // = 4206640, so sample 1 starts at 4206592; the last sample is pinned to the final mebibyte.
    uint64_t at = (size - kReadUnit) / (kSamples - 1) * i / 4096 * 4096;
    if (i == kSamples - 1) at = size - kReadUnit;
    out.emplace_back(at, kReadUnit);
  }
  return out;
}

// Each call builds a fresh Run, so no state carries over between jobs.
DriveEraseResult run_drive_erase(const DriveEraseJob& job) { return Run(job).go(); }

}  // namespace vp::disk
