// SPDX-License-Identifier: GPL-3.0-or-later
// A store another program holds, told by SQLite's own locks and files, not
// by a profile lock file (there is none here): the real sqlite3 program
// holds the store in a write transaction, an exclusive lock, a plain open
// connection, or died leaving a hot journal. The library leaves the store
// whole (same file, same bytes) and reports it; the holder then commits as
// if nothing had happened.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "fs/fs_volume_fixture.h"
#include "helperlib/purgodll_handle.h"
#include "job/purgo_msg.h"
#include "support/temp_dir.h"

namespace vp {
namespace {

namespace sfs = std::filesystem;
using testing::PurgoDll;

// Reads the whole file as bytes; a file that cannot be opened gives empty text.
std::string get(const sfs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The sqlite3 program on a store, fed its input line by line. What it says
// comes back through ".once" files, which it closes after each answer.
class SqliteShell {
 public:
  // Forks a child that runs sqlite3 on the store, with its input from a pipe. If pipe2 fails, pid_
  // stays -1 and started() is false.
  SqliteShell(const sfs::path& db, const sfs::path& scratch) : scratch_(scratch) {
    int in[2];
    if (::pipe2(in, O_CLOEXEC) != 0) return;
    const std::string err = (scratch / "shell.err").string();
    pid_ = ::fork();
    // In the child, dup2 clears close-on-exec on descriptor 0 only. The pipe's write end still
    // closes on exec, so the shell sees end of input once the parent closes to_.
    if (pid_ == 0) {
      ::dup2(in[0], 0);
      // The shell's error output goes to shell.err, emptied at start, for errors() and the failure
      // texts of ask.
      const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ::dup2(e, 2);
      // Standard output is thrown away: answers come back only through .once files. -bail makes
      // the shell stop at its first failing statement.
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, 1);
      ::execlp("sqlite3", "sqlite3", "-bail", db.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(in[0]);
    // The parent keeps only the write end; finish() closing it is what ends the shell normally.
    to_ = in[1];
  }
  // Closes the input, then kills and reaps a shell still running. finish, kill_now and exited set
  // pid_ to -1, so a shell already reaped is not killed again.
  ~SqliteShell() {
    if (to_ >= 0) ::close(to_);
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  bool started() const { return pid_ > 0 && to_ >= 0; }

  // Runs `sql`, then answers `query` into a file; its text once written.
  std::string ask(const std::string& sql, const std::string& query) {
    // Each question gets a new file, answer1, answer2 and so on, so a file from an earlier answer
    // is never mistaken for this one.
    const sfs::path answer = scratch_ / ("answer" + std::to_string(++asked_));
    // .once sends only the output of the next statement, the query, to the answer file. sql runs
    // before it.
    send(sql + "\n.once " + answer.string() + "\n" + query + "\n");
    // Polls every 10 ms, 1000 times, about 10 s. After the file first shows bytes, it waits
    // another 10 ms so the rest of a short answer is written before it is read.
    for (int i = 0; i < 1000; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      if (sfs::exists(answer) && sfs::file_size(answer) > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return get(answer);
      }
      // A shell that ended, for example by -bail after a failing statement, will never answer, so
      // waiting stops at once.
      if (exited()) break;
    }
    // The shell's errors go into the returned text, so a failed comparison shows why there was no
    // answer.
    return "<no answer: " + get(scratch_ / "shell.err") + ">";
  }
  // The result of write is not checked: a short or failed write shows up only as a missing answer.
  void send(const std::string& text) {
    ssize_t n = ::write(to_, text.data(), text.size());
    (void)n;
  }
  // Ends the input and waits: the exit code.
  int finish() {
    ::close(to_);
    to_ = -1;
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    // Follows the shell convention: the exit code, or 128 plus the number of the signal that ended
    // the shell.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  // SIGKILL ends the shell mid-transaction, with no rollback, leaving its journal on disk.
  void kill_now() {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  std::string errors() const { return get(scratch_ / "shell.err"); }

 private:
  // Reaps without waiting; it is true only once the shell has ended, after which pid_ is -1.
  bool exited() {
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return true;
    }
    return false;
  }
  sfs::path scratch_;
  pid_t pid_ = -1;
  int to_ = -1;
  int asked_ = 0;
};

// A store with 200 urls rows and an empty visits table. The journal mode is set before the tables,
// so a WAL store stays WAL.
void make_history(const sfs::path& db, const std::string& journal) {
  sqlite3* h = nullptr;
  ASSERT_EQ(sqlite3_open(db.c_str(), &h), SQLITE_OK);
  const std::string sql = "PRAGMA journal_mode=" + journal +
                          ";CREATE TABLE urls(id INTEGER PRIMARY KEY, url TEXT);"
                          "CREATE TABLE visits(id INTEGER PRIMARY KEY, url INTEGER);"
                          "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<200)"
                          " INSERT INTO urls(url) SELECT 'https://visited-' || i || '.example/' FROM n;";
  ASSERT_EQ(sqlite3_exec(h, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_close(h), SQLITE_OK);
}

// Counts urls, or -1 on failure. The store is opened read-write, so this first connection can play
// a hot journal back.
int64_t rows(const sfs::path& db) {
  sqlite3* h = nullptr;
  int64_t n = -1;
  if (sqlite3_open(db.c_str(), &h) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(h, "SELECT count(*) FROM urls", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
      n = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
  }
  sqlite3_close(h);
  return n;
}

// Records each report's error_code and win_error, then answers "ignore" so the library goes on.
struct Recorder : PurgoMsg {
  std::vector<int32_t> kinds;
  std::vector<uint32_t> errors;
  void ReportError() override {
    kinds.push_back(error_code);
    errors.push_back(win_error);
    decision = kDecisionIgnore;
  }
};

// How the sqlite3 program holds the store while the library is called: a pending write, an
// exclusive lock, an open read transaction, an open but idle connection, or a dead writer's
// journal.
enum class Hold { kImmediate, kExclusive, kReading, kIdle, kHotJournal };

struct HeldCase {
  const char* name;
  const char* journal;
  Hold hold;
};

class StoreHeld : public ::testing::TestWithParam<HeldCase> {};

// Builds a History store and opens a holder on it, then takes a snapshot of the inode, bytes and
// file names. It calls the export and checks that it answered LOCKED, reported once and left the
// snapshot as it was. Finally the holder must carry on without errors.
TEST_P(StoreHeld, HeldStoreIsLeftWholeAndReported) {
  VP_REQUIRE_PURGODLL();
  if (!fstest::have_tool("sqlite3")) GTEST_SKIP() << "the sqlite3 program is not installed";
  const HeldCase& c = GetParam();
  test_support::TempDir tmp("vp-store-held");
  const sfs::path profile = tmp.path / "Default";
  sfs::create_directories(profile);
  const sfs::path store = profile / "History";
  make_history(store, c.journal);

  SqliteShell holder(store, tmp.path);
  ASSERT_TRUE(holder.started());
  std::string begin;
  switch (c.hold) {
    // BEGIN IMMEDIATE takes the write lock at once. Its one insert makes the count 201 once
    // committed.
    case Hold::kImmediate: begin = "BEGIN IMMEDIATE; INSERT INTO urls(url) VALUES ('https://holder.example/');"; break;
    case Hold::kExclusive: begin = "BEGIN EXCLUSIVE; INSERT INTO urls(url) VALUES ('https://holder.example/');"; break;
    // An open read transaction keeps its read lock, or in WAL its snapshot, until COMMIT.
    case Hold::kReading: begin = "BEGIN; SELECT count(*) FROM visits;"; break;
    // Runs in autocommit, so only the open connection is left holding anything.
    case Hold::kIdle: begin = "SELECT count(*) FROM visits;"; break;
    // Changes larger than the cache spill into the journal before the
    // commit; the holder dies there.
    case Hold::kHotJournal:
      // A two-page cache forces 5000 random-tailed rows out to the file before the commit, with
      // the original pages saved in the journal. Updating the first 200 rows also puts the
      // original rows' pages in the journal.
      begin = "PRAGMA cache_size=2; BEGIN; WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<5000)"
              " INSERT INTO urls(url) SELECT 'https://dying-' || i || '.example/' || hex(randomblob(40)) FROM n;"
              " UPDATE urls SET url = url || '#' WHERE id <= 200;";
      break;
  }
  // "ready" comes back only if every statement of begin succeeded, since -bail ends the shell at
  // the first error.
  ASSERT_EQ(holder.ask(begin, "SELECT 'ready';"), "ready\n") << holder.errors();
  if (c.hold == Hold::kHotJournal) {
    // The holder dies before COMMIT, so its journal stays hot.
    holder.kill_now();
    ASSERT_GT(sfs::file_size(profile / "History-journal"), 0u) << "a hot journal is left";
  }
  struct stat before {};
  ASSERT_EQ(::stat(store.c_str(), &before), 0);
  const std::string bytes = get(store);
  std::vector<std::string> names;
  for (const auto& e : sfs::directory_iterator(profile)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());

  Recorder sink;
  // A held store gives "LOCKED", one kErrorOpenFile report and EBUSY as the system error code.
  EXPECT_EQ(PurgoDll::get().call("CHROMIUM_HISTORY_DELETE", {profile.string()}, nullptr, &sink), "LOCKED");
  ASSERT_EQ(sink.kinds.size(), 1u) << "a held store is an item not erased";
  EXPECT_EQ(sink.kinds[0], kErrorOpenFile);
  EXPECT_EQ(sink.errors[0], static_cast<uint32_t>(EBUSY));

  struct stat after {};
  ASSERT_EQ(::stat(store.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino) << "the store was not swapped";
  EXPECT_EQ(get(store), bytes) << "nor changed";
  std::vector<std::string> now;
  for (const auto& e : sfs::directory_iterator(profile)) now.push_back(e.path().filename().string());
  std::sort(now.begin(), now.end());
  EXPECT_EQ(now, names) << "no working copy, no backup";

  if (c.hold == Hold::kHotJournal) {
    // The next connection plays the journal back: the dying changes go.
    EXPECT_EQ(rows(store), 200);
    // The holder is dead, so there is no commit to check.
    return;
  }
  // The idle holder has nothing to commit, so it runs SELECT 1 instead. The counts are 200 for
  // reading and idle, and 201 where the holder inserted a row.
  EXPECT_EQ(holder.ask(c.hold == Hold::kIdle ? "SELECT 1;" : "COMMIT;", "SELECT count(*) FROM urls;"),
            std::to_string(c.hold == Hold::kImmediate || c.hold == Hold::kExclusive ? 201 : 200) + "\n")
      << holder.errors();
  // One more insert makes 202 and 201, proving the holder still writes after the call.
  EXPECT_EQ(holder.ask("INSERT INTO urls(url) VALUES ('https://later.example/');", "SELECT count(*) FROM urls;"),
            std::to_string(c.hold == Hold::kImmediate || c.hold == Hold::kExclusive ? 202 : 201) + "\n")
      << "the holder goes on writing: " << holder.errors();
  // Exit code 0 and an empty error file: the holder met no lock or error caused by the call.
  EXPECT_EQ(holder.finish(), 0) << holder.errors();
  EXPECT_EQ(holder.errors(), "");
}

// The hot journal case runs only with DELETE: a rollback journal file named History-journal is
// what it checks for.
INSTANTIATE_TEST_SUITE_P(Holds, StoreHeld,
                         ::testing::Values(HeldCase{"RollbackImmediate", "DELETE", Hold::kImmediate},
                                           HeldCase{"RollbackExclusive", "DELETE", Hold::kExclusive},
                                           HeldCase{"RollbackReading", "DELETE", Hold::kReading},
                                           HeldCase{"RollbackIdle", "DELETE", Hold::kIdle},
                                           HeldCase{"RollbackHotJournal", "DELETE", Hold::kHotJournal},
                                           HeldCase{"WalImmediate", "WAL", Hold::kImmediate},
                                           HeldCase{"WalExclusive", "WAL", Hold::kExclusive},
                                           HeldCase{"WalReading", "WAL", Hold::kReading},
                                           HeldCase{"WalIdle", "WAL", Hold::kIdle}),
                         [](const ::testing::TestParamInfo<HeldCase>& i) { return std::string(i.param.name); });

// Once the holder has gone, the same store is cleaned: the holds above are
// what kept it, not something about the store.
TEST(StoreHeld, FreeAgainOnceTheHolderEnds) {
  VP_REQUIRE_PURGODLL();
  if (!fstest::have_tool("sqlite3")) GTEST_SKIP() << "the sqlite3 program is not installed";
  test_support::TempDir tmp("vp-store-free");
  const sfs::path profile = tmp.path / "Default";
  sfs::create_directories(profile);
  make_history(profile / "History", "WAL");
  {
    SqliteShell holder(profile / "History", tmp.path);
    // Even an idle connection on a WAL store makes the export answer LOCKED.
    ASSERT_EQ(holder.ask("SELECT 1;", "SELECT 'ready';"), "ready\n");
    EXPECT_EQ(PurgoDll::get().call("CHROMIUM_HISTORY_DELETE", {profile.string()}), "LOCKED");
    // The holder ends inside the block, before the second call.
    EXPECT_EQ(holder.finish(), 0);
  }
  const std::string backup = PurgoDll::get().call("CHROMIUM_HISTORY_DELETE", {profile.string()});
  // rfind with position 0 tests for a prefix: the returned backup path starts with the store's
  // path followed by a dot.
  EXPECT_EQ(backup.rfind((profile / "History.").string(), 0), 0u) << backup;
  EXPECT_EQ(rows(profile / "History"), 0);
  // Cleaned in memory, it goes back in the journal mode its program keeps.
  const std::string header = get(profile / "History").substr(0, 20);
  ASSERT_EQ(header.size(), 20u);
  // Bytes 18 and 19 of a SQLite header are its write and read format versions; 2 in both means
  // WAL.
  EXPECT_EQ(header[18], 2);
  EXPECT_EQ(header[19], 2);
  SqliteShell after(profile / "History", tmp.path);
  // The store still reports wal once a new connection has written to it.
  EXPECT_EQ(after.ask("INSERT INTO urls(url) VALUES ('https://next.example/');", "PRAGMA journal_mode;"), "wal\n");
  EXPECT_EQ(after.finish(), 0) << after.errors();
}

}  // namespace
}  // namespace vp
