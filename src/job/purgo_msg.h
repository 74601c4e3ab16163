// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The progress and decision sink. The run controller owns one instance per
// run and hands it to the interpreter, the wipe engine and every library
// call; windows, the console front end and tests derive from it.
#include <cstdint>
#include <string>

namespace vp {

// Answers an error report may offer and the sink may give.
enum Decision : uint32_t {
  kDecisionRetry = 4,
  kDecisionAbort = 8,
  kDecisionIgnore = 16,
  kDecisionNone = 64,  // library-call reports: nothing to choose
};

// The sets of answers the wipe engine offers.
inline constexpr uint32_t kAnswersRetryAbort = kDecisionRetry | kDecisionAbort;    // every report but these:
inline constexpr uint32_t kAnswersRetryIgnore = kDecisionRetry | kDecisionIgnore;  // the free-space fill's own
inline constexpr uint32_t kAnswersAbortOnly = kDecisionAbort;                      // nothing left to try

// What failed, in the reports of the wipe engine and of library calls; the
// text of each is "E_ERRORS_" followed by the number.
enum WipeErrorKind : int32_t {
  kErrorUnclassified = -1,
  kErrorOpenFile = 0,
  kErrorOpenFolder = 1,
  kErrorCreateFile = 2,
  kErrorCreateFolder = 3,
  kErrorFindFolder = 4,
  kErrorRemoveFolder = 5,
  kErrorDeleteFile = 6,
  kErrorWriteFile = 7,
  kErrorTruncateFile = 8,
  kErrorLoadLibrary = 9,
  kErrorBackupPrivilege = 10,
  kErrorFindFunction = 11,
  kErrorCallFunction = 12,
  kErrorOpenVolume = 13,
  kErrorReadFile = 14,
  kErrorVerify = 15,
  kErrorReadVolume = 16,
};

// Operation codes of progress reports.
enum OperationCode : uint32_t {
  kOpFiles = 0,
  kOpFolderStreams = 1,
  kOpRegistry = 2,
  kOpFreeSpace = 16,
  kOpFileSlack = 18,
  kOpScramble = 20,
  kOpFreeSpaceFollowUp = 32,
  kOpIdle = 255,
};

class PurgoMsg {
 public:
  virtual ~PurgoMsg() = default;
  // Default sinks do nothing; a sink that does not answer leaves `decision`
  // as it found it.
  virtual void ReportError() {}
  virtual void ReportProgress() {}
  // Confirmation before a file or folder is erased: 6 (yes) lets it go,
  // 7 (no) keeps it, a negative code means the question could not be asked.
  // `special` marks read-only, hidden and system items. Sinks that do not
  // ask answer yes.
  virtual int32_t ConfirmErase(const std::string& /*path*/, bool /*is_folder*/, bool /*special*/) { return 6; }
  // In a preview, a library's counting export tells here what its real
  // work would delete from `store`: `count` rows of kind `what` ("cookies",
  // "history", "form entries") belonging to `key` (a host, a table).
  virtual void PreviewRows(const std::string& /*store*/, const std::string& /*what*/, const std::string& /*key*/,
                           int64_t /*count*/) {}

  uint32_t win_error = 0;
  uint32_t report_kind = 0;
  int32_t error_code = 0;
  std::string operation_text;  // short strings: at most 255 bytes on the wire
  std::string current_object;
  uint32_t allowed = 0;
  uint8_t decision_flag = 0;
  uint32_t decision = 0;
  uint32_t operation_code = kOpIdle;
  uint64_t byte_count = 0;
  double item_fraction = 0.0;
  std::string stage_text;
  double overall_fraction = 0.0;
  // The pass under way of the item being overwritten (1-based) and its
  // number of passes; 0 where the work has no passes.
  int32_t pass_number = 0;
  int32_t pass_count = 0;
  // Of an error report: where the work stood when it failed, for the log
  // ("pass 2/3 (random): error writing at offset 4096"); empty when the
  // kind and the object say all.
  std::string error_detail;
};

// Fills the error fields, asks the sink and returns its decision. `win_error`
// is the errno of the failure (0 when there was none).
uint32_t report_error(PurgoMsg* sink, int32_t kind, const std::string& text, uint32_t allowed,
                      const std::string& object, uint32_t win_error, const std::string& detail = {});

}  // namespace vp
