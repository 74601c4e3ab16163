// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "../support/scoped_env.h"
#include "job/purgo_msg.h"
#include "common/key_tables.h"
#include "common/string_table.h"
#include "exec/erase_log.h"
#include "exec/run_texts.h"
#include "platform/append_file.h"

namespace vp {
namespace {

namespace fs = std::filesystem;

// Reads the whole file in binary mode, so the "\r\n" endings the log writes arrive unchanged; a
// path that cannot be opened gives an empty string.
std::string read_file(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// Binary mode keeps "\r\n" byte for byte; an existing file is truncated, and missing parent
// folders are not created.
void write_file(const fs::path& p, const std::string& text) {
  std::ofstream f(p, std::ios::binary);
  f << text;
}

// Each line gets "\r\n", the last one too, so {"a", "b"} gives "a\r\nb\r\n", which is how every
// log line ends.
std::string crlf_lines(std::initializer_list<std::string> lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\r\n";
  return out;
}

// A language file's worth of the English texts without the untranslated
// mark, so the golden logs read as a user sees them.
class EraseLogTest : public ::testing::Test {
 protected:
  // Each test gets its own temporary folder and a string table rebuilt from the defaults, so
  // expected texts do not depend on a language file or on an earlier test.
  void SetUp() override {
    // mkdtemp replaces the XXXXXX in place, so the template must be a writable array, not a string
    // literal.
    char tmpl[] = "/tmp/vp-erase-log-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    string_table().clear();
    for (const KeyDefault& k : silent_keys()) {
      std::string text(k.text);
      // Only a leading '*' is dropped; the empty check keeps text[0] from reading past an empty
      // default.
      if (!text.empty() && text[0] == '*') text.erase(0, 1);
      string_table().add("SILENT." + std::string(k.key), text);
    }
    // Error number n maps to element n - kWipeErrorFirst, so kWipeErrorFirst reads element 0;
    // unlike the keys above, the first character is dropped unconditionally.
    for (int n = kWipeErrorFirst; n <= kWipeErrorLast; ++n) {
      std::string text(wipe_error_defaults()[static_cast<size_t>(n - kWipeErrorFirst)]);
      string_table().add("SILENT.E_ERRORS_" + std::to_string(n), text.substr(1));
    }
  }
  // The log and every folder made under the temporary root go with it.
  void TearDown() override {
    string_table().clear();
    fs::remove_all(dir_);
  }

  // The first callback stands in for the write-failure question: it records the message and the
  // errno, then answers from answers_ front first, and answers kNo once the queue is empty. The
  // second callback fixes the stamp, so start and end lines match the expected text.
  EraseLog make_log() {
    return EraseLog(
        [this](const std::string& message, int error) {
          questions_.push_back(message);
          errors_.push_back(error);
          LogWriteAnswer a = answers_.empty() ? LogWriteAnswer::kNo : answers_.front();
          if (!answers_.empty()) answers_.erase(answers_.begin());
          return a;
        },
        [] { return LocalStamp{"13.12.2026", "01:02:03"}; });
  }

  // The path is wrapped in double quotes and has a space in a folder name, so log_path_from_option
  // must strip the quotes. Neither "logs" nor "sub dir" exists yet, so tests that read the file
  // show that the log makes its parent folders.
  LogOptions options(bool errors_only, bool append = false) {
    LogOptions o;
    o.use_log = true;
    o.log_file = "\"" + (dir_ / "logs" / "sub dir" / "erase.log").string() + "\"";
    o.append_log = append;
    o.errors_only = errors_only;
    return o;
  }
  // The unquoted path the log actually lands at, matching the quoted option above.
  fs::path log_path() const { return dir_ / "logs" / "sub dir" / "erase.log"; }

  // The sizes are traced in the expected header: 524800 bytes shows as "512KB" with the half
  // kilobyte dropped, 1536 as "1.5 KB", and 3 << 30 as "3.0 GB".
  static LogHeader header() {
    LogHeader h;
    h.security_level = "US DoD 5220.22-M";
    h.buffer_size = 524800;
    h.isaac = true;
    h.wipe_files = true;
    // False gives "Wipe compressed files: Disabled"; true gives a different text, checked in a
    // separate test.
    h.low_level_wipe = false;
    h.wipe_file_slack = true;
    h.recycle = false;
    h.scramble_file_properties = true;
    h.alternate_streams = true;
    h.allow_interrupt = false;
    h.files = 3;
    h.file_bytes = 1536;
    h.registry_entries = 2;
    h.free_space_drives = 1;
    h.free_bytes = 3ull << 30;
    return h;
  }

  // Identification error, a clean file in a folder, a folder error, a file
  // with three errors and decisions.
  static void run_job(EraseLog& log) {
    // Logged before write_header on purpose, as an error it also appears in errors-only mode.
    log.error_with_system_message("Error in module : SearchFiles", "Permission denied");
    log.write_header(header());
    // /data/a gets no folder line in either mode: the item line that follows replaces the pending
    // folder. /data/b gets one because an error comes before any item.
    log.pending_folder("/data/a");
    log.item_file("/data/a/x.txt");
    log.erased_ok();
    log.pending_folder("/data/b");
    log.engine_error(kErrorOpenFile, "Permission denied");
    log.decision(kDecisionIgnore);
    log.item_file("/data/b/y");
    // The system message carries a "\r\n" of its own; the expected line shows it flattened to one
    // space, so one log entry stays one line.
    log.engine_error(kErrorWriteFile, "No space left\r\non device");
    log.decision(kDecisionRetry);
    log.engine_error(kErrorWriteFile, "No space left\r\non device");
    log.decision(kDecisionAbort);
    // Normal mode writes "Erase not completed"; the errors-only run leaves it out.
    log.not_completed();
    log.write_closing_line(false);
  }

  // The four title lines, a rule of 78 asterisks, then the header for header() with the fixed
  // stamp.
  static std::vector<std::string> title_and_header() {
    return {"Velmar Purgo 2006 Version 7.0",
            "Copyright (c) Velmar Technologies. All rights reserved.",
            "",
            "Log file",
            "",
            std::string(78, '*'),
            "Erase started on 13.12.2026 at 01:02:03",
            "Options : ",
            "Security level: US DoD 5220.22-M",
            "Disk buffer size: 512KB",
            "Use ISAAC random generating algorithm: Enabled",
            "Wipe file using current wipe method: Enabled",
            "Wipe compressed files: Disabled",
            "Wipe file slack: Enabled",
            "Use Recycle Bin Disabled",
            "Scramble file and folder properties: Enabled",
            "Scramble alternate data streams: Enabled",
            "Allow erase interrupt: Disabled",
            "Action :",
            " Erasing 3 file(s) containing 1.5 KB of sensitive data",
            " Erasing 2 registry entry(ies)",
            " Eliminating 3.0 GB of deleted information"};
  }

  // lines is taken by value, so the caller's vector is copied, not extended.
  static std::string joined(std::vector<std::string> lines, std::initializer_list<std::string> more) {
    lines.insert(lines.end(), more.begin(), more.end());
    std::string out;
    for (const auto& l : lines) out += l + "\r\n";
    return out;
  }

  // Root of everything a test creates; removed in TearDown.
  fs::path dir_;
  // One entry per question asked, in order; errors_ holds the errno passed with each.
  std::vector<std::string> questions_;
  std::vector<int> errors_;
  // Answers handed out front first by the question callback in make_log.
  std::vector<LogWriteAnswer> answers_;
};

TEST_F(EraseLogTest, GoldenNormalMode) {
  EraseLog log = make_log();
  log.begin_job(options(false));
  run_job(log);
  log.end_job();
  EXPECT_EQ(read_file(log_path()),
            joined(title_and_header(),
                   {// held back until the header was written
                    "Error in module : SearchFiles ( Windows error : Permission denied)",
                    "-> File /data/a/x.txt", "Erased OK", "-> Folder /data/b",
                    "Cannot open file  -  Permission denied", "Decision:Ignore", "-> File /data/b/y",
                    "Cannot write to file   -  No space left on device", "Decision:Retry",
                    "Cannot write to file   -  No space left on device", "Decision:Abort",
                    "Erase not completed", "Erase finished on 13.12.2026 at 01:02:03"}));
  // No write failed, so the question callback was never called.
  EXPECT_TRUE(questions_.empty());
}

// The compressed-files switch has no low-level pass behind it here: switched
// on, the header says it has no effect instead of "Enabled".
TEST_F(EraseLogTest, CompressedFilesSwitchSaysItHasNoEffect) {
  EraseLog log = make_log();
  log.begin_job(options(false));
  LogHeader h = header();
  h.low_level_wipe = true;
  log.write_header(h);
  log.end_job();
  const std::string text = read_file(log_path());
  // The surrounding "\r\n" make this match a whole header line, not a part of one.
  EXPECT_NE(text.find("\r\nWipe compressed files: " + run_text("LOG_NOLOWLEVEL") + "\r\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("Wipe compressed files: Enabled\r\n"), std::string::npos) << text;
}

// In errors-only mode the item or folder line is written again before each error and each
// decision, so each entry can be read alone; the error-free /data/a lines are left out.
TEST_F(EraseLogTest, GoldenErrorsOnlyRepeatsItemLine) {
  EraseLog log = make_log();
  log.begin_job(options(true));
  run_job(log);
  log.end_job();
  EXPECT_EQ(read_file(log_path()),
            joined(title_and_header(),
                   {"Error in module : SearchFiles ( Windows error : Permission denied)",
                    "-> Folder /data/b", "Cannot open file  -  Permission denied",
                    "-> Folder /data/b", "Decision:Ignore",
                    "-> File /data/b/y", "Cannot write to file   -  No space left on device",
                    "-> File /data/b/y", "Decision:Retry",
                    "-> File /data/b/y", "Cannot write to file   -  No space left on device",
                    "-> File /data/b/y", "Decision:Abort",
                    "Erase finished on 13.12.2026 at 01:02:03"}));
}

// With a default LogHeader the action list is " None"; write_closing_line(true) leaves out the
// "Erase finished" line.
TEST_F(EraseLogTest, StoppedRunHasNoClosingLine) {
  EraseLog log = make_log();
  log.begin_job(options(false));
  log.write_header(LogHeader{});
  log.item_file("/data/f");
  log.user_abort();
  log.not_completed();
  log.write_closing_line(true);
  log.end_job();
  std::string text = read_file(log_path());
  // Anchoring on " None" shows that the item line follows the header directly.
  EXPECT_NE(text.find(" None\r\n-> File /data/f\r\nErasing terminated due to user abort.\r\n"
                      "Erase not completed\r\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("Erase finished"), std::string::npos);
}

TEST_F(EraseLogTest, AppendKeepsOldLogAndNewLogStartsOver) {
  fs::create_directories(log_path().parent_path());
  write_file(log_path(), "old run\r\n");
  {
    EraseLog log = make_log();
    log.begin_job(options(false, /*append=*/true));
    log.write_header(LogHeader{});
    log.end_job();
  }
  std::string appended = read_file(log_path());
  // rfind(prefix, 0) == 0 is a starts-with check: the old content comes first, then an empty line
  // and the asterisk rule, with no title block.
  EXPECT_EQ(appended.rfind("old run\r\n\r\n****", 0), 0u) << appended;  // no title block
  EXPECT_EQ(appended.find("Log file"), std::string::npos);
  {
    EraseLog log = make_log();
    // Without append the old content is gone, so the new log starts with the title line.
    log.begin_job(options(false, /*append=*/false));
    log.write_header(LogHeader{});
  }
  std::string fresh = read_file(log_path());
  EXPECT_EQ(fresh.rfind("Velmar Purgo 2006 Version 7.0\r\n", 0), 0u);
  EXPECT_EQ(fresh.find("old run"), std::string::npos);
}

// The file is read before end_job, so the title and header lines are on disk once write_header
// returns.
TEST_F(EraseLogTest, AppendWithoutFileWritesTitleFirst) {
  EraseLog log = make_log();
  log.begin_job(options(false, /*append=*/true));
  log.write_header(LogHeader{});
  EXPECT_EQ(read_file(log_path()).rfind("Velmar Purgo 2006 Version 7.0\r\n", 0), 0u);
}

// With use_log off, not even the log's parent folders are created, and no question is asked.
TEST_F(EraseLogTest, UseLogOffTouchesNothing) {
  EraseLog log = make_log();
  LogOptions o = options(false);
  o.use_log = false;
  log.begin_job(o);
  run_job(log);
  log.end_job();
  EXPECT_FALSE(fs::exists(dir_ / "logs"));
  EXPECT_TRUE(questions_.empty());
}

// Even without a header, the title block reaches the file ahead of the line; no asterisk rule or
// header follows it.
TEST_F(EraseLogTest, JobEndingBeforeHeaderStillWritesItsLines) {
  EraseLog log = make_log();
  log.begin_job(options(false));
  log.error_line("Error in target file: \"/x.wjb\".");
  log.end_job();
  EXPECT_EQ(read_file(log_path()),
            crlf_lines({"Velmar Purgo 2006 Version 7.0",
                        "Copyright (c) Velmar Technologies. All rights reserved.", "", "Log file",
                        "Error in target file: \"/x.wjb\"."}));
}

// With no item line pending, the abort line follows the header directly, with no empty line in its
// place.
TEST_F(EraseLogTest, ErrorsOnlyWithoutItemWritesNoEmptyLine) {
  EraseLog log = make_log();
  log.begin_job(options(true));
  log.write_header(LogHeader{});
  log.user_abort();
  std::string text = read_file(log_path());
  EXPECT_NE(text.find(" None\r\nErasing terminated due to user abort.\r\n"), std::string::npos);
}

// A regular file stands where a folder of the log path should be, so every open fails with
// ENOTDIR.
TEST_F(EraseLogTest, FailureQuestionYesNoNoToAll) {
  fs::create_directories(dir_);
  write_file(dir_ / "blocker", "x");  // a file where the log's folder should be
  LogOptions o = options(false);
  // Unquoted here; the path runs through the blocker file.
  o.log_file = (dir_ / "blocker" / "erase.log").string();
  EraseLog log = make_log();
  answers_ = {LogWriteAnswer::kYes, LogWriteAnswer::kNo,  // first line: retry once, then skip
              LogWriteAnswer::kNo,                        // second line: skip
              LogWriteAnswer::kNoToAll};                  // third line: silence the job
  log.begin_job(o);
  log.write_header(LogHeader{});  // title block: 4 lines, then the header
  // Four questions: the first line is asked twice (kYes retries it, kNo skips it), the second once
  // (kNo), and the third once (kNoToAll).
  ASSERT_EQ(questions_.size(), 4u);
  // The question names the log and the system's reason.
  EXPECT_EQ(questions_[0], "Error writing to log file: " + (dir_ / "blocker" / "erase.log").string() +
                               ". (Not a directory)\r\nRetry? ");
  // The errno is handed to the callback as well as its text in the message.
  EXPECT_EQ(errors_[0], ENOTDIR);
  log.item_file("/a");
  log.error_line("e");
  // After kNoToAll the rest of the job writes nothing and asks nothing.
  EXPECT_EQ(questions_.size(), 4u);
  // Every line of the job that did not reach the file is counted: the run
  // cannot be reported as logged.
  EXPECT_GT(log.lines_lost(), 4u);
  answers_ = {LogWriteAnswer::kNoToAll};
  // begin_job clears both the silence and the lost-line count.
  log.begin_job(o);  // a new job asks again, and counts afresh
  EXPECT_EQ(log.lines_lost(), 0u);
  log.write_line("x");
  log.end_job();
  // Exactly one new question, answered by the refilled queue.
  EXPECT_EQ(questions_.size(), 5u);
  // The blocker file itself is never written.
  EXPECT_EQ(read_file(dir_ / "blocker"), "x");
}

// A symbolic link at the log path must not lead writes to its target.
TEST_F(EraseLogTest, LinkAtLogPathIsNeitherFollowedNorTruncated) {
  fs::create_directories(log_path().parent_path());
  write_file(dir_ / "precious", "keep me\n");
  fs::create_symlink(dir_ / "precious", log_path());
  EraseLog log = make_log();
  answers_ = {LogWriteAnswer::kNoToAll};
  // In append mode the link is left as is, and the open fails with ELOOP instead of following it.
  log.begin_job(options(false, /*append=*/true));  // append: the link stays
  log.write_header(LogHeader{});
  log.write_line("line");
  log.end_job();
  EXPECT_EQ(read_file(dir_ / "precious"), "keep me\n");
  ASSERT_EQ(questions_.size(), 1u);
  EXPECT_EQ(errors_[0], ELOOP);

  // A new log removes the link itself and starts a file of its own.
  EraseLog fresh = make_log();
  // Without append the log removes the link, not its target, and creates a regular file of its
  // own.
  fresh.begin_job(options(false));
  fresh.write_header(LogHeader{});
  EXPECT_EQ(read_file(dir_ / "precious"), "keep me\n");
  EXPECT_FALSE(fs::is_symlink(log_path()));
  EXPECT_EQ(read_file(log_path()).rfind("Velmar Purgo", 0), 0u);
}

// A log path that names a FIFO, a socket, a folder, or a file another
// account put into a shared sticky folder is never written, never removed
// and never waited on: the write fails at once and the question names it.
TEST_F(EraseLogTest, ALogPathThatIsNoRegularFileOfOursIsNeitherWrittenNorWaitedOn) {
  // Each kind of node placed at the log path, with the errno the failed write must report.
  struct Case {
    const char* what;
    int error;
  } cases[] = {{"fifo", EINVAL}, {"socket", EINVAL}, {"folder", EISDIR}, {"foreign", EPERM}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string what = c.what;
    // Handing the file to another owner with chown needs root, so other users skip this case.
    if (what == "foreign" && ::geteuid() != 0) continue;  // needs root to give the file away
    // Each case starts from an empty sandbox, so a node from the last case cannot affect this one.
    fs::remove_all(dir_);
    fs::create_directories(log_path().parent_path());
    questions_.clear();
    errors_.clear();
    int sock = -1;
    if (what == "fifo") {
      ASSERT_EQ(::mkfifo(log_path().c_str(), 0600), 0);
    } else if (what == "socket") {
      // Binding a Unix socket creates a socket node at the path; the descriptor stays open until
      // the end of the case.
      sock = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_un addr{};
      addr.sun_family = AF_UNIX;
      std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", log_path().c_str());
      ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    } else if (what == "folder") {
      fs::create_directories(log_path());
    } else {
      // 01777 makes the parent a world-writable sticky folder; after chown the file belongs to uid
      // 65534, not to the test.
      ASSERT_EQ(::chmod(log_path().parent_path().c_str(), 01777), 0);
      write_file(log_path(), "THEIRS\n");
      ASSERT_EQ(::chown(log_path().c_str(), 65534, 65534), 0);
    }
    EraseLog log = make_log();
    answers_ = {LogWriteAnswer::kNoToAll};
    // Non-append mode, which would otherwise remove and replace what is at the path.
    log.begin_job(options(false));
    log.write_header(LogHeader{});
    log.write_line("line");
    log.end_job();
    ASSERT_FALSE(questions_.empty());
    EXPECT_EQ(errors_[0], c.error);
    EXPECT_NE(questions_[0].find(log_path().string()), std::string::npos) << questions_[0];
    if (what == "foreign") {
      EXPECT_EQ(read_file(log_path()), "THEIRS\n");
    }
    if (what == "folder") {
      // Nothing was created inside the folder that stands at the log path.
      EXPECT_TRUE(fs::is_empty(log_path()));
    }
    // Only the descriptor is closed here; the socket node goes with the sandbox in the next case
    // or in TearDown.
    if (sock >= 0) ::close(sock);
  }
}

TEST_F(EraseLogTest, ZeroByteInTheLogPathNeitherRemovesNorWritesTheShorterPath) {
  // LOGFILE "<dir>/precious\0/erase.log": the system would take the path up
  // to the zero byte, delete that file for a new log and write in its place.
  fs::create_directories(dir_);
  write_file(dir_ / "precious", "keep me\n");
  LogOptions o = options(false);
  // Built by concatenation, so the std::string keeps the zero byte and its length covers the whole
  // path.
  o.log_file = (dir_ / "precious").string() + std::string(1, '\0') + "/erase.log";
  EraseLog log = make_log();
  answers_ = {LogWriteAnswer::kNoToAll};
  log.begin_job(o);
  log.write_header(LogHeader{});
  log.write_line("line");
  log.end_job();
  EXPECT_EQ(read_file(dir_ / "precious"), "keep me\n");
  ASSERT_EQ(questions_.size(), 1u);
  EXPECT_EQ(errors_[0], EINVAL);
  // Lines lost to the refused path are counted, so the run cannot count as logged.
  EXPECT_GT(log.lines_lost(), 0u);
}

TEST_F(EraseLogTest, FifoAtLogPathFailsAtOnceAndStays) {
  fs::create_directories(log_path().parent_path());
  ASSERT_EQ(::mkfifo(log_path().c_str(), 0600), 0);
  EraseLog log = make_log();
  log.begin_job(options(false, /*append=*/false));
  // Opening a FIFO for writing with no reader would block; the test hangs if the log opens it that
  // way.
  log.write_header(LogHeader{});  // must not block, must not remove the fifo
  EXPECT_TRUE(fs::is_fifo(log_path()));
  EXPECT_FALSE(questions_.empty());
}

struct SizeCase {
  uint64_t bytes;
  const char* text;
};

TEST_F(EraseLogTest, SizeFormatting) {
  const SizeCase cases[] = {
      {0, "0 Byte"},
      {1, "1 Byte"},
      {1024, "1024 Byte"},
      {1025, "1.0 KB"},
      {1536, "1.5 KB"},
      {1048576, "1024.0 KB"},
      {1048577, "1.0 MB"},
      {5ull * 1024 * 1024 + 512 * 1024, "5.5 MB"},
      {1073741824ull, "1024.0 MB"},
      {1073741825ull, "1.0 GB"},
      {5ull << 40, "5120.0 GB"},
  };
  for (const auto& c : cases) EXPECT_EQ(log_size_text(c.bytes), c.text) << c.bytes;
}

// A leading quote is removed along with a trailing one if present; a trailing quote alone is kept,
// and all other bytes are kept.
TEST(EraseLogPath, QuotesOfTheOption) {
  const std::pair<const char*, const char*> cases[] = {
      {"\"/homes/u/My Logs/erase.log\"", "/homes/u/My Logs/erase.log"},
      {"\"/x", "/x"},
      {"/x\"", "/x\""},  // only a leading quote opens
      {"/MiXed/CaSe;semi  two", "/MiXed/CaSe;semi  two"},  // bytes kept
      {"\"\"", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(log_path_from_option(in), out) << in;
}

using test_support::ScopedEnv;

// Date and time come from the locale's short date and time forms: in the C locale the date is
// month/day/two-digit year and the time is HH:MM:SS.
TEST(LocalTime, ShortDateAndLongTimeOfTheLocale) {
  LocalStamp s;
  {
    ScopedEnv tz("TZ", "UTC");
    ScopedEnv lc("LC_ALL", "C");
    ::tzset();
    s = local_stamp(1797123723);  // 2026-12-13 01:02:03 UTC
  }
  ::tzset();
  EXPECT_EQ(s.date, "12/13/26");
  EXPECT_EQ(s.time, "01:02:03");
}

// append_to_file and remove_regular_file return 0 or an errno value instead of throwing.
TEST(AppendFile, CreatesOnlyWhenMissingAndNeverTruncates) {
  char tmpl[] = "/tmp/vp-append-XXXXXX";
  ASSERT_NE(::mkdtemp(tmpl), nullptr);
  fs::path dir = tmpl;
  fs::path file = dir / "a" / "b" / "log.txt";
  // Missing parent folders are created, and each call adds to the end of the file.
  EXPECT_EQ(append_to_file(file.string(), "one\r\n"), 0);  // parents created
  EXPECT_EQ(append_to_file(file.string(), "two\r\n"), 0);
  EXPECT_EQ(read_file(file), "one\r\ntwo\r\n");
  // A folder at the path is refused with EISDIR and left as a folder.
  EXPECT_EQ(append_to_file((dir / "a").string(), "x"), EISDIR);
  EXPECT_TRUE(fs::is_directory(dir / "a"));
  EXPECT_EQ(append_to_file("", "x"), ENOENT);
  EXPECT_EQ(remove_regular_file((dir / "a").string()), EISDIR);
  EXPECT_EQ(remove_regular_file(file.string()), 0);
  // Removing a file that is already gone counts as success.
  EXPECT_EQ(remove_regular_file(file.string()), 0);  // already gone
  EXPECT_FALSE(path_exists(file.string()));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace vp
