// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/launch.h"

#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include "app/exit_codes.h"
#include "app/purgo_texts.h"
#include "common/string_table.h"
#include "platform/append_file.h"
#include "platform/named_mutex.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/small_file.h"
#include "wipe/leftovers.h"
#include "wipe/temp_records.h"

namespace vp::purgo {

namespace {

constexpr std::string_view kKillMutex = "KILL PURGO STEALTH MODE";
constexpr std::string_view kRunOnceKey = "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce";
constexpr std::string_view kStealthRunOnceValue = "Velmar Purgo 2006[V]";

}  // namespace

// The silent program must be a regular file in the program folder; otherwise the result is
// missing, with silent's path as the detail.
LaunchResult launch_silent(const std::string& program_folder, const std::string& script, bool stealth,
                           const std::string& keep_output, const std::string& result_file) {
  LaunchResult r;
  const std::string silent = paths::join(program_folder, "silent");
  std::error_code ec;
  if (!std::filesystem::is_regular_file(silent, ec)) {
    r.state = LaunchResult::State::missing;
    r.detail = silent;
    return r;
  }
  std::vector<std::string> args = {silent, script};
  // A stealth run gets "/V" but neither JSONFILE nor a kept output file, since nobody waits to
  // read them.
  if (stealth) args.push_back("/V");
  if (!stealth && !result_file.empty()) args.push_back("JSONFILE:" + result_file);
  ChildProcess child;
  const bool keep = !keep_output.empty() && !stealth;
  if (keep) child.set_output_file(keep_output);
  if (!child.start(silent, args, &r.detail)) {
    // If the child never started, the output file set up for it is removed so that it does not
    // stay behind.
    if (keep) remove_regular_file(keep_output);
    r.state = LaunchResult::State::not_started;
    return r;
  }
  if (stealth) {
    child.detach();
    r.state = LaunchResult::State::started_stealth;
    return r;
  }
  r.exit_code = child.wait();
  r.state = LaunchResult::State::finished;
  if (keep) {
    // At most 4u << 20 bytes of silent's output are read back, and then the file is deleted.
    read_small_file(keep_output, 4u << 20, r.output);
    remove_regular_file(keep_output);
  }
  return r;
}

std::string silent_failed_text(int exit_code, const std::string& script) {
  std::error_code ec;
  if (!script.empty() && std::filesystem::exists(script, ec))
    return fill(text("SILENT_FAILED"), {std::to_string(exit_code), script});
  return fill(text("SILENT_FAILED_NOJOB"), {std::to_string(exit_code)});
}

LaunchReport launch_job(const std::string& program_folder, const std::string& script, bool stealth,
                        const std::string& keep_output, const std::string& result_file) {
  const LaunchResult r = launch_silent(program_folder, script, stealth, keep_output, result_file);
  // Only a script that silent never ran is deleted here. Finished and stealth runs leave the file
  // as it is.
  if (r.state == LaunchResult::State::missing || r.state == LaunchResult::State::not_started) {
    remove_regular_file(script);
  }
  switch (r.state) {
    case LaunchResult::State::missing:
      return {kExitNoSilent, fill(text("SILENT_MISSING"), {r.detail, kProductTitle}), {}};
    case LaunchResult::State::not_started:
      return {kExitNoSilent, fill(text("SILENT_NOT_STARTED"), {r.detail}), {}};
    case LaunchResult::State::started_stealth:
      return {kExitOk, text("STEALTH_STARTED"), {}};
    case LaunchResult::State::finished:
      if (r.exit_code == 0) return {kExitOk, text("SILENT_DONE"), r.output};
      return {r.exit_code, silent_failed_text(r.exit_code, script), r.output};
  }
  // This is reached only if state holds a value outside the four enumerators, and it is reported
  // as a failed start.
  return {kExitNoSilent, fill(text("SILENT_NOT_STARTED"), {r.detail}), {}};
}

std::optional<std::string> not_erased_reason_for(const std::string& output, const std::string& path) {
  // silent words the line in its own language; the English form is looked
  // for too, for a language file that lacks the key.
  std::vector<std::string> heads = {"Not erased: " + path};
  // lookup gives the translated line head from the SILENT section, with the English text as its
  // default. A translation is added only when it is non-empty and differs, so the English head is
  // always searched for.
  const std::string own = lookup("SILENT", "RUN_NOTERASEDITEM", "Not erased:");
  if (!own.empty() && own != "Not erased:") heads.push_back(own + " " + path);
  std::size_t at = 0;
  // The output is split at '\n', and the last line counts even without a final newline.
  while (at < output.size()) {
    std::size_t end = output.find('\n', at);
    if (end == std::string::npos) end = output.size();
    const std::string_view line(output.data() + at, end - at);
    at = end + 1;
    for (const std::string& head : heads) {
      if (!line.starts_with(head)) continue;
      const std::string_view rest = line.substr(head.size());
      // The path is matched whole: "/a/b" must not take the line of "/a/b c".
      if (rest.empty()) return std::string();
      // For "Not erased: /a/b (in use)", rest is " (in use)" and the reason is "in use". A bare
      // "Not erased: /a/b" gives an empty reason. "Not erased: /a/b c" fits neither form and the
      // search goes on.
      if (rest.starts_with(" (") && rest.ends_with(")")) return std::string(rest.substr(2, rest.size() - 3));
    }
  }
  return std::nullopt;
}

KillStealthResult kill_stealth(Registry& registry, const std::function<void()>& hold) {
  KillStealthResult r;
  const std::string stealth_mutex = execution_module_mutex(true);
  r.was_running = NamedMutex::exists(stealth_mutex);
  // The first round always runs; rounds two to four run only while the stealth run's mutex still
  // exists. Each round creates the kill mutex, calls hold, and destroys the NamedMutex object when
  // the round ends.
  for (int round = 0; round < 4 && (round == 0 || NamedMutex::exists(stealth_mutex)); ++round) {
    NamedMutex kill;
    kill.create(kKillMutex);
    hold();
  }
  r.still_running = NamedMutex::exists(stealth_mutex);
  // A normal run's scheduled items were already renamed for their restart
  // job: dropping its records would leave them under random names. Only the
  // stealth run's own records go.
  const std::string cfg = product_configuration_key(false);
  // Each "[V]" key is emptied value by value, and a key that cannot be opened or listed is
  // skipped. had_records is set if any of these keys held a value.
  for (const char* key : {"\\SafeKey[V]", "\\RestartLater[V]", "\\RestartNow[V]"}) {
    RegKey k;
    if (registry.open_key(RegRoot::current_user, cfg + key, k) != RegStatus::ok) continue;
    std::vector<RegValue> values;
    if (k.enum_values(values) != RegStatus::ok) continue;
    if (!values.empty()) r.had_records = true;
    for (const RegValue& v : values) k.delete_value(v.name);
  }
  // The stealth run's RunOnce entry is deleted whether or not a stealth run was found.
  registry.delete_value(RegRoot::current_user, kRunOnceKey, kStealthRunOnceValue);
  return r;
}

}  // namespace vp::purgo
