// SPDX-License-Identifier: GPL-3.0-or-later
#include "exec/control_tool.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

#include "common/product_version.h"
#include "exec/control_window.h"
#include "exec/status_texts.h"
#include "platform/named_mutex.h"
#include "platform/process_id.h"
#include "platform/read_file.h"
#include "platform/shared_memory.h"

namespace vp {
namespace {

constexpr std::string_view kMappingSuffix = ":silent.exe";

std::string percent(double fraction) {
  // A record that another process scribbled on may hold anything here.
  if (!std::isfinite(fraction) || fraction < 0.0 || fraction > 1.0) return "?";
  return std::to_string(static_cast<int>(std::lround(fraction * 100.0))) + "%";
}

// Printable: a byte below 32 or 127 becomes '?', so that a scribbled record
// cannot send control sequences to the terminal.
std::string printable(const std::string& s) {
  std::string out = s;
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 32 || c == 127) c = '?';
  return out;
}

bool parse_pid(const std::string& s, long& pid) {
  if (s.empty() || s.size() > 10) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  pid = std::strtol(s.c_str(), nullptr, 10);
  return pid > 0;
}

void print(std::FILE* f, const std::string& line) {
  std::fputs(line.c_str(), f);
  std::fputc('\n', f);
  std::fflush(f);
}

int usage(const ControlToolIo& io) {
  print(io.err, status_text("CONTROL_USAGE"));
  return 2;
}

// Whether the process that made the shared object `name` still lives: it
// holds its writer lock until it ends, however it ends.
bool writer_alive(const std::string& name) { return NamedMutex::exists(writer_lock_name(name)); }

int list(const ControlToolIo& io) {
  bool any = false;
  for (const std::string& name : list_shared_memory("")) {
    if (name.size() <= kMappingSuffix.size() ||
        name.compare(name.size() - kMappingSuffix.size(), kMappingSuffix.size(), kMappingSuffix) != 0)
      continue;
    long pid = 0;
    if (!parse_pid(name.substr(0, name.size() - kMappingSuffix.size()), pid)) continue;
    uint32_t handle = 0;
    if (!read_window_handle(pid, handle)) continue;
    // The process id in the name is the one its writer saw, maybe in another
    // pid namespace, maybe taken by another program since: only the writer's
    // lock tells a running silent from a record it left behind.
    if (!writer_alive(name)) {
      print(io.out, std::to_string(pid) + "  " + status_text("CONTROL_STALE"));
      continue;
    }
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08X", handle);
    print(io.out, std::to_string(pid) + "  " + status_text("CONTROL_WINDOW") + " " + buf);
    any = true;
  }
  if (!any) print(io.out, status_text("CONTROL_NONE"));
  return 0;
}

// Prints the lines of the status file from byte `offset` on that end in a
// line break; `offset` moves past them.
void print_file_lines(const std::string& path, std::size_t& offset, const ControlToolIo& io, bool& reported) {
  std::string data;
  const ReadFileResult r = read_regular_file(path, 64u << 20, data);
  if (!r.ok()) {
    if (!reported) print(io.err, status_text("CONTROL_NOFILE") + " " + path);
    reported = true;
    return;
  }
  if (data.size() < offset) offset = 0;  // written anew
  for (;;) {
    const std::size_t end = data.find('\n', offset);
    if (end == std::string::npos) break;
    std::string line = data.substr(offset, end - offset);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    print(io.out, printable(line));
    offset = end + 1;
  }
}

int status(const std::vector<std::string>& args, const ControlToolIo& io) {
  std::string name, file;
  bool follow = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--follow" || args[i] == "-f") follow = true;
    else if (args[i] == "--file" && i + 1 < args.size()) file = args[++i];
    else if (name.empty() && !args[i].empty() && args[i][0] != '-') name = args[i];
    else return usage(io);
  }
  if (name.empty()) return usage(io);
  SharedMemory record;
  if (record.open(name, kStatusRecordSize, true) != SharedMemory::Result::ok) {
    print(io.err, status_text("CONTROL_NORECORD") + " " + printable(name));
    if (!file.empty()) {
      std::size_t offset = 0;
      bool reported = false;
      print_file_lines(file, offset, io, reported);
    }
    return 1;
  }
  std::size_t offset = 0;
  bool reported = false;
  std::string last;
  for (;;) {
    if (!file.empty()) print_file_lines(file, offset, io, reported);
    const std::string now = describe_status(read_status_record(record.data()));
    if (now != last) print(io.out, now);
    last = now;
    // Asked after the record was read: a record read while its writer lived
    // and gone now is told by the next round.
    const bool alive = writer_alive(name);
    if (!alive) {
      // Left by a run that ended without removing it (killed): what it
      // wrote last is no state of a running silent.
      SharedMemory probe;
      if (probe.open(name, kStatusRecordSize, true) == SharedMemory::Result::ok) {
        if (!file.empty()) print_file_lines(file, offset, io, reported);
        print(io.err, status_text("CONTROL_RUNGONE") + " " + printable(name));
        return 1;
      }
    }
    if (!follow) return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(io.follow_interval_ms));
    // The record's name goes when silent ends: what it wrote last is shown.
    SharedMemory probe;
    if (probe.open(name, kStatusRecordSize, true) != SharedMemory::Result::ok) {
      const std::string final_state = describe_status(read_status_record(record.data()));
      if (final_state != last) print(io.out, final_state);
      if (!file.empty()) print_file_lines(file, offset, io, reported);
      return 0;
    }
  }
}

int send(const std::vector<std::string>& args, ControlRequest request, const ControlToolIo& io) {
  long pid = 0;
  if (args.size() != 2 || !parse_pid(args[1], pid)) return usage(io);
  std::string error;
  uint32_t handle = 0;
  if (!read_window_handle(pid, handle, &error) || !writer_alive(window_mapping_name(pid))) {
    print(io.err, status_text("CONTROL_NOSILENT") + " " + args[1]);
    return 1;
  }
  if (!send_control_request(pid, request, &error)) {
    print(io.err, status_text("CONTROL_SENDFAILED") + " " + args[1] + ": " + error);
    return 1;
  }
  print(io.out, status_text("CONTROL_SENT") + " " + args[1] + ": " + args[0]);
  return 0;
}

}  // namespace

std::string describe_status(const StatusSnapshot& s) {
  const StatusProgress& p = s.progress;
  return status_text("CONTROL_STATE") + " " + status_code_name(s.code) + " | " + status_text("CONTROL_STAGE") + " " +
         printable(p.stage_text) + " | " + status_text("CONTROL_OBJECT") + " " + printable(p.current_object) + " | " +
         status_text("CONTROL_OPERATION") + " " + std::to_string(p.operation_code) + " | " +
         status_text("CONTROL_BYTES") + " " + std::to_string(p.byte_count) + " | " + status_text("CONTROL_ITEM") +
         " " + percent(p.item_fraction) + " | " + status_text("CONTROL_OVERALL") + " " + percent(p.overall_fraction);
}

int control_tool_main(const std::vector<std::string>& args, const ControlToolIo& io) {
  if (args.empty()) return usage(io);
  const std::string& command = args[0];
  // Asked for, the usage is the answer (standard output, success); given
  // after a mistake it goes to standard error with exit code 2.
  if (args.size() == 1 && (command == "--help" || command == "-h")) {
    print(io.out, status_text("CONTROL_USAGE"));
    return 0;
  }
  if (args.size() == 1 && command == "--version") {
    print(io.out, version_line("silentctl"));
    return 0;
  }
  if (command == "list" && args.size() == 1) return list(io);
  if (command == "status") return status(args, io);
  if (command == "pause") return send(args, ControlRequest::pause, io);
  if (command == "resume") return send(args, ControlRequest::resume, io);
  if (command == "abort") return send(args, ControlRequest::abort, io);
  return usage(io);
}

}  // namespace vp
