// SPDX-License-Identifier: GPL-3.0-or-later
#include "exec/result_json.h"

#include "common/json_text.h"


namespace vp {
namespace {

// Appends the comma only when the object already holds a field, and puts each key on its own line
// indented two spaces. out must not be empty; run_result_json always starts it with "{".
void add_field(std::string& out, const char* key) {
  if (out.back() != '{') out += ',';
  out += "\n  \"";
  out += key;
  out += "\": ";
}

}  // namespace

std::string run_result_json(const RunResultFacts& facts) {
  // A null outcome is a run that ended before any job; a default RunOutcome then supplies the
  // counts, lists and warnings.
  static const RunOutcome none;
  const RunOutcome& o = facts.outcome != nullptr ? *facts.outcome : none;
  std::string out = "{";
  add_field(out, "program");
  out += "\"silent\"";
  add_field(out, "exit_code");
  out += std::to_string(facts.exit_code);
  add_field(out, "completed");
  // completed follows the exit code alone, so a run that stopped cleanly with code 0 still reads
  // true.
  out += facts.exit_code == 0 ? "true" : "false";
  add_field(out, "stopped");
  out += o.aborted ? "true" : "false";
  add_field(out, "items_erased");
  out += std::to_string(o.items_erased);
  add_field(out, "items_not_erased_count");
  out += std::to_string(o.items_failed);
  add_field(out, "bytes_written");
  out += std::to_string(o.bytes_erased);
  add_field(out, "methods");
  out += '[';
  for (std::size_t i = 0; i < o.methods.size(); ++i) {
    if (i > 0) out += ", ";
    append_json_string(out, o.methods[i]);
  }
  out += ']';
  add_field(out, "not_erased");
  out += '[';
  for (std::size_t i = 0; i < o.not_erased.size(); ++i) {
    // Each entry of not_erased goes on its own line, indented four spaces. The closing bracket
    // gets its own line only when there were entries, so an empty list prints as [].
    out += i > 0 ? ",\n    {\"path\": " : "\n    {\"path\": ";
    append_json_string(out, o.not_erased[i].path);
    out += ", \"reason\": ";
    append_json_string(out, o.not_erased[i].why);
    out += '}';
  }
  out += o.not_erased.empty() ? "]" : "\n  ]";
  // Warnings are stable words, not texts of the language file: scripts match them.
  add_field(out, "warnings");
  out += '[';
  bool first = true;
  // Adds a word only when its flag is raised; first decides whether a comma goes before it. With
  // only method_missing and log_not_written set, the list is ["method_missing",
  // "log_not_written"].
  const auto warn = [&](bool on, const char* word) {
    if (!on) return;
    out += first ? "\"" : ", \"";
    out += word;
    out += '"';
    first = false;
  };
  warn(o.data_may_remain, "copies_may_remain");
  warn(o.storage_keeps_copies, "storage_keeps_copies");
  warn(o.method_missing, "method_missing");
  warn(o.log_not_written, "log_not_written");
  warn(o.records_not_written, "records_not_written");
  // This flag comes from the facts, not from the outcome.
  warn(facts.leftovers_left, "leftovers_left");
  warn(o.script_error, "script_error");
  warn(o.method_error, "method_file_error");
  out += ']';
  out += "\n}\n";
  return out;
}

}  // namespace vp
