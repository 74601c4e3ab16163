// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The wipe report: plain 8-bit text, CR LF line ends. Normal style writes
// what was wiped, with which method and options, every question and its
// answer, every error and the times; the DoD style also names the person
// responsible and the media and records every failed block.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "diskwiper/options.h"

namespace vp::disk {

class TDisk;

struct ReportSetup {
  // The current time as the report prints it (UTC, short date and long time).
  std::function<std::string()> now;
  // DoD inputs: (caption, prompt) -> the answer, nothing when cancelled.
  std::function<std::optional<std::string>(const std::string&, const std::string&)> input;
};

// "DD/MM/YYYY HH:MM:SS"-like: the locale's short date and long time, in UTC.
std::string report_time_now();

class TFSReport {
 public:
  // Opens (append) or creates the file and writes the header and options
  // block. Raises XAbort when a DoD input is cancelled, XException when the
  // file cannot be written.
  TFSReport(const TFSOptions& options, const std::string& method_name, ReportSetup setup);
  ~TFSReport();
  TFSReport(const TFSReport&) = delete;
  TFSReport& operator=(const TFSReport&) = delete;

  void WriteLine(const std::string& text);
  void BeginDisk(const TDisk& disk);
  // DoD style: the failed block with the data the pass meant to write there.
  void BadBlock(const TDisk& disk);
  // How the run ended, for the closing line: only a completed run says
  // "completed".
  enum class Outcome { completed, stopped, failed };
  // The closing lines; also done by the destructor (as failed) when not
  // called.
  void Finish(Outcome outcome);
  bool active() const { return style_ != Style::none; }
  // Everything written, for tests and the PDF certificate.
  const std::string& text() const { return all_; }

 private:
  enum class Style { none, normal, dod };
  void put(const std::string& bytes);
  Style style_ = Style::none;
  std::string path_;
  std::string all_;
  ReportSetup setup_;
  bool finished_ = false;
};

// The dump lines of a block: offset, 16 bytes in hex in two groups, the
// bytes as characters (00h, 09h, 0Ah, 0Dh and 60h shown as "?").
std::string dump_block(const std::vector<uint8_t>& block);

}  // namespace vp::disk
