// SPDX-License-Identifier: GPL-3.0-or-later
#include "diskwiper/wipe_record.h"

#include <cstdio>

#include "common/json_text.h"
#include "diskwiper/block_disk.h"
#include "diskwiper/disk_texts.h"
#include "diskwiper/optical_disk.h"
#include "platform/local_time.h"
#include "wipe/method.h"

namespace vp::disk {

namespace {

std::string hex_of(const steptype& s) {
  std::string out;
  char b[4];
  for (int i = 1; i <= s.patternlength && i < static_cast<int>(s.pattern.size()); ++i) {
    std::snprintf(b, sizeof b, "%02X", s.pattern[static_cast<std::size_t>(i)]);
    out += b;
  }
  return out;
}

class Json {
 public:
  void open(char c) { sep(); out_ += c; first_ = true; }
  void close(char c) { out_ += c; first_ = false; }
  void key(const char* k) { sep(); append_json_string(out_, k); out_ += ':'; first_ = true; }
  void str(const char* k, const std::string& v) { key(k); first_ = false; append_json_string(out_, v); }
  void num(const char* k, long long v) { key(k); first_ = false; out_ += std::to_string(v); }
  void boolean(const char* k, bool v) { key(k); first_ = false; out_ += v ? "true" : "false"; }
  void item(const std::string& v) { sep(); append_json_string(out_, v); }
  std::string take() { return std::move(out_); }

 private:
  void sep() {
    if (!first_) out_ += ',';
    first_ = false;
  }
  std::string out_;
  bool first_ = true;
};

std::string said(const std::string& outcome) {
  if (outcome == "wiped") return blankora_text("CERT_WIPED");
  if (outcome == "aborted") return blankora_text("CERT_ABORTED");
  return blankora_text("CERT_NOTWIPED");
}

}  // namespace

std::vector<PassFact> pass_facts(const method& m) {
  std::vector<PassFact> out;
  for (int32_t i = 1; i <= m.count; ++i) {
    const steptype* s = m.pass(i);
    if (s == nullptr) continue;
    if (m.is_check_entry(i)) {
      if (!out.empty()) out.back().read_back = true;
      continue;
    }
    PassFact f;
    f.number = static_cast<int>(out.size()) + 1;
    if (s->random) {
      f.kind = "random";
    } else if (s->complement) {
      f.kind = "complement";
    } else {
      f.kind = s->randomchar ? "random characters" : "pattern";
      f.pattern = hex_of(*s);
    }
    out.push_back(std::move(f));
  }
  return out;
}

DeviceFact device_fact(const TBlockDisk& d) {
  DeviceFact f;
  f.path = d.record().path;
  f.caption = d.fCaption;
  f.model = d.record().model;
  f.serial = d.record().serial;
  f.storage = d.record().kind;
  f.size_bytes = d.fSize;
  f.sector_size = d.fBlockSize;
  f.sectors = d.fBlockCount;
  f.outcome = "not wiped";
  f.verification = "not reached";
  return f;
}

void finish_device_fact(DeviceFact& f, const TBlockDisk& d, const std::string& outcome, bool method_reads_back,
                        const std::vector<std::string>& messages) {
  f.outcome = outcome;
  f.skipped_blocks = d.fSkippedBlocks.size();
  f.messages = messages;
  if (const auto* cd = dynamic_cast<const TUnivCDDVD*>(&d)) {
    // The drive erased the disc itself: what was sent and what it answered.
    f.drive_command = cd->command_text();
    f.drive_status = cd->fDriveAnswer;
    f.verification = "not asked";
    return;
  }
  if (d.fVerifyDifferences > 0) {
    f.verification = "differs";
    f.first_difference = d.fFirstDifference;
  } else if (!method_reads_back) {
    f.verification = "not asked";
  } else {
    f.verification = outcome == "wiped" ? "matched" : "not reached";
  }
}

std::string wipe_record_json(const WipeRecord& r) {
  Json j;
  j.open('{');
  j.str("product", r.product);
  j.str("version", r.version);
  j.str("host", r.host);
  j.str("operator", r.operator_name);
  j.str("started", r.started);
  j.str("ended", r.ended);
  j.str("outcome", r.outcome);
  j.num("exit_code", r.exit_code);
  j.key("method");
  j.open('{');
  j.str("name", r.method_name);
  j.key("passes");
  j.open('[');
  for (const PassFact& p : r.passes) {
    j.open('{');
    j.num("number", p.number);
    j.str("kind", p.kind);
    j.str("pattern", p.pattern);
    j.boolean("read_back", p.read_back);
    j.close('}');
  }
  j.close(']');
  j.close('}');
  j.key("devices");
  j.open('[');
  for (const DeviceFact& d : r.devices) {
    j.open('{');
    j.str("path", d.path);
    j.str("caption", d.caption);
    j.str("model", d.model);
    j.str("serial", d.serial);
    j.str("storage", fs::storage_kind_name(d.storage));
    j.num("size_bytes", d.size_bytes);
    j.num("sector_size", d.sector_size);
    j.num("sectors", d.sectors);
    j.str("started", d.started);
    j.str("ended", d.ended);
    j.str("outcome", d.outcome);
    j.str("verification", d.verification);
    if (d.verification == "differs") j.num("first_difference", static_cast<long long>(d.first_difference));
    if (!d.drive_command.empty()) {
      j.key("drive_erase");
      j.open('{');
      j.str("command", d.drive_command);
      j.str("drive_status", d.drive_status);
      j.str("found", d.found);
      j.close('}');
    }
    j.num("skipped_blocks", static_cast<long long>(d.skipped_blocks));
    j.key("messages");
    j.open('[');
    for (const std::string& m : d.messages) j.item(m);
    j.close(']');
    j.close('}');
  }
  j.close(']');
  j.close('}');
  return j.take() + "\n";
}

std::string drive_readback_text(const std::string& verification, const std::string& found) {
  const char* key = verification == "matched"      ? "READBACK_MATCHED"
                    : verification == "differs"    ? "READBACK_DIFFERS"
                    : verification == "found"      ? "READBACK_FOUND"
                    : verification == "unreadable" ? "READBACK_UNREADABLE"
                                                   : "READBACK_NOTREACHED";
  return blankora_text(key) + (found.empty() ? "" : " " + found);
}

std::vector<std::pair<std::string, std::string>> wipe_record_lines(const WipeRecord& r) {
  std::vector<std::pair<std::string, std::string>> out;
  auto add = [&out](const char* key, const std::string& value) { out.emplace_back(blankora_text(key), value); };
  const std::string unknown = blankora_text("CERT_UNKNOWN");
  add("CERT_PRODUCT", r.product + " " + r.version);
  add("CERT_HOST", r.host.empty() ? unknown : r.host);
  add("CERT_OPERATOR", r.operator_name.empty() ? unknown : r.operator_name);
  add("CERT_STARTED", r.started);
  add("CERT_ENDED", r.ended);
  add("CERT_METHOD", r.method_name);
  for (const PassFact& p : r.passes) {
    std::string v = p.kind == "random"              ? blankora_text("CERT_RANDOM")
                    : p.kind == "complement"        ? blankora_text("CERT_COMPLEMENT")
                    : p.kind == "random characters" ? blankora_text("CERT_RANDOMCHAR") + " " + p.pattern
                                                    : blankora_text("CERT_PATTERN") + " " + p.pattern;
    if (p.read_back) v += "; " + blankora_text(p.kind == "random" ? "CERT_READBACK_RANDOM" : "CERT_READBACK");
    add("CERT_PASS", std::to_string(p.number) + ": " + v);
  }
  for (const DeviceFact& d : r.devices) {
    out.emplace_back("", "");
    add("CERT_DEVICE", d.caption.find(d.path) == std::string::npos ? d.caption + " (" + d.path + ")" : d.caption);
    add("CERT_MODEL", d.model.empty() ? unknown : d.model);
    add("CERT_SERIAL", d.serial.empty() ? unknown : d.serial);
    add("CERT_STORAGE", storage_kind_text(d.storage));
    char size[160];
    std::snprintf(size, sizeof size, "%lld; %lld x %d", static_cast<long long>(d.size_bytes),
                  static_cast<long long>(d.sectors), d.sector_size);
    add("CERT_SIZE", size);
    add("CERT_STARTED", d.started);
    add("CERT_ENDED", d.ended);
    add("CERT_RESULT", said(d.outcome));
    if (!d.drive_command.empty()) {
      add("CERT_DRIVECOMMAND", d.drive_command);
      add("CERT_DRIVESTATUS", d.drive_status.empty() ? unknown : d.drive_status);
    }
    const std::string v = !d.drive_command.empty() && d.verification != "not asked"
                              ? drive_readback_text(d.verification, d.found)
                          : d.verification == "matched"   ? blankora_text("CERT_VERIFY_OK")
                          : d.verification == "differs"   ? blankora_text("CERT_VERIFY_DIFF") + " " + std::to_string(d.first_difference)
                          : d.verification == "not asked" ? blankora_text("CERT_VERIFY_NONE")
                                                          : blankora_text("CERT_VERIFY_NOTREACHED");
    add("CERT_VERIFY", v);
    if (d.skipped_blocks > 0) add("CERT_SKIPPED", std::to_string(d.skipped_blocks));
  }
  return out;
}

}  // namespace vp::disk
