// SPDX-License-Identifier: GPL-3.0-or-later
// Every call of a run that changes or persists data is made to fail in turn:
// the 1st, the 2nd, ... until a run passes without meeting the fault. At
// each step the run must tell the truth: an item still there is never
// counted or logged as erased, the exit code says that something was not
// erased, the log names the item and the reason, no fill or temporary file
// is left, the registry store is whole, and nothing beside the targets
// changed. The same walk runs over the small files the programs replace
// (settings, method files, job scripts): old content or new, never half.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <algorithm>
#include <map>
#include <set>

#include "common/texts.h"
#include "exec/exit_codes.h"
#include "exec/silent_ini.h"
#include "lang/model_program.h"
#include "lang/writer.h"
#include "platform/append_file.h"
#include "platform/durable_file.h"
#include "platform/sys_calls.h"
#include "test_run_fixture.h"
#include "wipe/method_writer.h"
#include "wipe/wipe_texts.h"

namespace vp::test {
namespace {

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The walk stops here at the latest: a run of these small jobs makes far
// fewer calls; reaching it means the walk did not end.
constexpr uint64_t kWalkLimit = 3000;

struct Snapshot {
  std::map<std::string, std::string> files;  // relative path -> content ("<dir>" for folders)
};

Snapshot take_snapshot(const fs::path& root) {
  Snapshot s;
  std::error_code ec;
  if (!fs::exists(root, ec)) return s;
  for (auto it = fs::recursive_directory_iterator(root, ec); it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const std::string rel = fs::relative(it->path(), root, ec).string();
    s.files[rel] = it->is_directory() ? std::string("<dir>") : read_file(it->path());
  }
  return s;
}

std::string integrity_of(const fs::path& db) {
  if (!fs::exists(db)) return "ok";
  sqlite3* raw = nullptr;
  // Read-write: a store whose last writer could not remove its WAL file
  // is opened the way its next user opens it.
  if (sqlite3_open_v2(db.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    sqlite3_close(raw);
    return "cannot open";
  }
  std::string result;
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(raw, "PRAGMA integrity_check;", -1, &st, nullptr) == SQLITE_OK) {
    while (sqlite3_step(st) == SQLITE_ROW) result += reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
  } else {
    result = sqlite3_errmsg(raw);
  }
  sqlite3_finalize(st);
  sqlite3_close(raw);
  return result;
}

// One row of the table the walk prints: how far it went and what the runs
// answered.
struct WalkRow {
  std::string kind, mode;
  uint64_t steps = 0;
  std::map<int, int> exit_codes;  // exit code -> runs
  std::map<std::string, int> calls;  // calls that were failed -> points
};

void print_rows(const std::vector<WalkRow>& rows) {
  for (const WalkRow& r : rows) {
    std::string codes, calls;
    for (auto [code, n] : r.exit_codes) codes += " " + std::to_string(code) + "x" + std::to_string(n);
    for (const auto& [c, n] : r.calls) calls += " " + c + "x" + std::to_string(n);
    std::printf("fault walk | %-10s | %-10s | N=%llu |%s |%s\n", r.kind.c_str(), r.mode.c_str(),
                static_cast<unsigned long long>(r.steps), codes.c_str(), calls.c_str());
  }
}

class FaultWalk : public RunSandbox {
 protected:
  void TearDown() override {
    sys::clear_fault();
    if (!tmpfs_.empty()) ::umount2(tmpfs_.c_str(), MNT_DETACH);
    RunSandbox::TearDown();
  }

  // The sandbox as a fresh run finds it: targets made anew, a new store.
  void reset_sandbox() {
    registry_.reset();
    std::error_code ec;
    if (!tmpfs_.empty()) {
      for (auto& e : fs::directory_iterator(tmpfs_, ec)) fs::remove_all(e.path(), ec);
    }
    fs::remove_all(root_ / "t", ec);
    fs::remove_all(root_ / "registry", ec);
    fs::remove(root_ / "erase.log", ec);
    fs::create_directories(root_ / "registry");
    registry_ = std::make_unique<Registry>(RegistryLocation{(root_ / "registry").string(), (root_ / "registry").string()});
    front_.errors.clear();
    front_.messages.clear();
    front_.questions.clear();
    stderr_lines_.clear();
  }

  struct Kind {
    const char* name;
    // Makes the targets and answers the USERTARGET lines and the items that
    // are to be gone after a run that met no fault.
    std::function<std::string(std::vector<fs::path>& items)> setup;
    // Registry values that must be gone (key, value), or stay.
    bool registry = false;
    bool keeps_items = false;  // slack and free space leave the files as they are
  };

  void walk(const std::string& only);

  fs::path tmpfs_;
};

// Walks the kinds of target named `only`. Faults that persist are walked
// with a stride (every call is a fault point in the walk that ends each
// once-only fault); VP_WALK_STRIDE=1 walks them all.
void FaultWalk::walk(const std::string& only) {
  const fs::path t = root_ / "t";
  std::vector<Kind> kinds = {
      {"file",
       [&](std::vector<fs::path>& items) {
         write_file(t / "file.txt", std::string(9000, 'F'));
         items = {t / "file.txt"};
         return "   USERTARGET  SINGLEFILE  \"" + (t / "file.txt").string() + "\"\n";
       }},
      {"folder",
       [&](std::vector<fs::path>& items) {
         write_file(t / "dir" / "a.txt", "MARKER-A");
         write_file(t / "dir" / "sub" / "b.txt", std::string(5000, 'B'));
         items = {t / "dir" / "a.txt", t / "dir" / "sub" / "b.txt", t / "dir" / "sub", t / "dir"};
         return "   USERTARGET  FOLDER  \"" + (t / "dir").string() + "\"\n";
       }},
      {"registry",
       [&](std::vector<fs::path>& items) {
         items.clear();
         RegKey key;
         EXPECT_EQ(registry_->create_key("HKEY_CURRENT_USER\\Software\\Walk\\Gone", key), RegStatus::ok);
         EXPECT_EQ(key.set_string("v", "x"), RegStatus::ok);
         EXPECT_EQ(registry_->create_key("HKEY_CURRENT_USER\\Software\\Walk", key), RegStatus::ok);
         EXPECT_EQ(key.set_string("Last", "x"), RegStatus::ok);
         EXPECT_EQ(key.set_string("Keep", "y"), RegStatus::ok);
         write_file(t / "placeholder", "");
         return std::string("   USERTARGET  REGVALUE  \"HKEY_CURRENT_USER\\Software\\Walk\"  \"Last\"\n") +
                "   USERTARGET  REGKEY  \"HKEY_CURRENT_USER\\Software\\Walk\\Gone\"\n";
       },
       true},
      {"slack",
       [&](std::vector<fs::path>& items) {
         write_file(t / "slack" / "a.txt", "MARKER");
         items = {t / "slack" / "a.txt"};
         return "   USERTARGET  FILESLACK  \"" + (t / "slack").string() + "\"\n";
       },
       false, true},
  };
  // The Recycle Bin of the sandbox only: a bin in the freedesktop layout
  // with a file and a folder in it and their records.
  kinds.push_back({"recycle bin", [&](std::vector<fs::path>& items) {
                     const fs::path bin = t / "Trash";
                     write_file(bin / "files" / "gone.txt", std::string(6000, 'R'));
                     write_file(bin / "files" / "old" / "inner.txt", "MARKER-R");
                     write_file(bin / "info" / "gone.txt.trashinfo", "[Trash Info]\nPath=/srv/gone.txt\n");
                     write_file(bin / "info" / "old.trashinfo", "[Trash Info]\nPath=/srv/old\n");
                     items = {bin / "files" / "gone.txt", bin / "files" / "old" / "inner.txt", bin / "files" / "old",
                              bin / "info" / "gone.txt.trashinfo", bin / "info" / "old.trashinfo"};
                     return std::string("   USERTARGET  EMPTYRECYCLEBIN\n");
                   }});
  // A free-space wipe fills its whole volume: only a small one of our own.
  if (only == "free space") {
    tmpfs_ = root_ / "vol";
    fs::create_directories(tmpfs_);
    if (::mount("vp-walk", tmpfs_.c_str(), "tmpfs", 0, "size=2m") != 0) {
      const int e = errno;
      tmpfs_.clear();
      GTEST_SKIP() << "no tmpfs could be mounted here (" << std::strerror(e) << ")";
    }
    kinds.push_back({"free space",
                     [&](std::vector<fs::path>& items) {
                       write_file(tmpfs_ / "keep.txt", "VOLUME-KEEP");
                       items = {tmpfs_ / "keep.txt"};
                       write_file(t / "placeholder", "");
                       return "   USERTARGET  FREESPACE  \"" + tmpfs_.string() + "\"\n";
                     },
                     false, true});
  }
  std::erase_if(kinds, [&](const Kind& k) { return k.name != only; });
  ASSERT_EQ(kinds.size(), 1u) << only;

  write_file(root_ / "keep" / "neighbour.txt", "NEIGHBOUR");
  write_file(root_ / "keep" / "sub" / "n2.txt", "N2");
  const Snapshot outside = take_snapshot(root_ / "keep");
  const std::string reason = system_message(EIO);

  std::vector<WalkRow> rows;
  for (const Kind& kind : kinds) {
    for (sys::FaultMode mode : {sys::FaultMode::kOnce, sys::FaultMode::kPersistent}) {
      const bool once = mode == sys::FaultMode::kOnce;
      WalkRow row;
      row.kind = kind.name;
      row.mode = once ? "once" : "persistent";
      const bool failed_before = HasFailure();
      uint64_t pass_writes_failed = 0;
      // VP_WALK_FROM=<n> starts every walk there (to look at one step).
      const char* from = std::getenv("VP_WALK_FROM");
      const char* stride_env = std::getenv("VP_WALK_STRIDE");
      const uint64_t stride = once ? 1 : (stride_env ? std::max(1ull, std::strtoull(stride_env, nullptr, 10)) : 3);
      for (uint64_t n = from ? std::strtoull(from, nullptr, 10) : 1; n <= kWalkLimit; n += stride) {
        reset_sandbox();
        std::vector<fs::path> items;
        const std::string targets = kind.setup(items);
        std::map<fs::path, std::string> before;
        std::map<fs::path, fs::file_time_type> times_before;
        for (const auto& p : items) {
          before[p] = fs::is_directory(p) ? "<dir>" : read_file(p);
          times_before[p] = fs::last_write_time(p);
        }
        const fs::path j = job(targets, "LOG_ERRORS_ONLY 0\nMETHOD Zeropas.met\n");
        sys::fail_call(n, EIO, mode);
        const RunOutcome out = run(j);
        const bool struck = sys::fault_struck();
        const std::string call = sys::struck_call();
        const std::string struck_at = sys::struck_path();
        sys::clear_fault();
        const int code = exit_code_for(out);
        SCOPED_TRACE(std::string(kind.name) + " " + row.mode + " N=" + std::to_string(n) + " failed call: " + call);
        row.steps = n;
        if (!struck) {
          EXPECT_EQ(code, exit_code::ok) << log();
          break;
        }
        row.exit_codes[code]++;
        if (std::getenv("VP_WALK_VERBOSE") != nullptr)
          std::printf("step %s %s N=%llu call=%s (%s) code=%d erased=%llu failed=%llu\n%s\n", kind.name, row.mode.c_str(),
                      static_cast<unsigned long long>(n), call.c_str(), struck_at.c_str(), code,
                      static_cast<unsigned long long>(out.items_erased),
                      static_cast<unsigned long long>(out.items_failed), log().c_str());
        row.calls[call]++;
        const std::string text = log();

        // A write of the registry store that failed is never a success,
        // whether it held a target or the run's own records (the resume
        // record of the job, its registration): a missing one loses the job
        // after a crash, one left behind runs it again.
        static const std::set<std::string> kWrites = {"write", "pwrite", "ftruncate", "fsync", "fdatasync"};
        if (once && kWrites.count(call) != 0 && contains(struck_at, (root_ / "registry").string())) {
          EXPECT_NE(code, exit_code::ok) << "a failed " << call << " of " << struck_at << " was reported as success\n"
                                         << text;
        }

        // What is still there, and what is still as it was.
        std::vector<fs::path> left;
        for (const auto& p : items) {
          if (fs::exists(fs::symlink_status(p))) left.push_back(p);
        }
        if (kind.keeps_items) {
          for (const auto& p : items) {
            ASSERT_TRUE(fs::exists(p)) << p;
            // Only a disk that fails every call from then on may keep the
            // file from being cut back, and then the run says so.
            if (once || code == exit_code::ok) {
              EXPECT_EQ(read_file(p), before[p]) << "a file whose slack or volume was wiped changed: " << p;
            }
            // Its times are put back after the wipe; where that fails the
            // file looks changed by its owner, and the run must say so.
            if (fs::last_write_time(p) != times_before[p]) {
              EXPECT_NE(code, exit_code::ok) << "the times of " << p << " changed without a word\n" << text;
              EXPECT_TRUE(contains(text, p.string())) << text;
            }
          }
        } else {
          if (!left.empty()) {
            EXPECT_NE(code, exit_code::ok) << left[0] << " is still there\n" << text;
            EXPECT_LE(out.items_erased + left.size(), items.size() + 0u)
                << "an item still there was counted as erased\n" << text;
          }
          // A job that could not even be read ends before anything is
          // touched or logged: a message (standard error in a stealth
          // run) says so, naming the job.
          if (once && code == exit_code::script_error) {
            std::string err_lines;
            for (const auto& l : stderr_lines_) err_lines += l + "\n";
            for (const auto& l : front_.messages) err_lines += l + "\n";
            EXPECT_TRUE(contains(err_lines, j.string())) << err_lines;
            EXPECT_EQ(out.items_erased, 0u);
            for (const auto& p : items)
              if (!fs::is_directory(p)) { EXPECT_EQ(read_file(p), before[p]) << p << " changed by a run that did not start"; }
          } else if (once && !out.log_not_written) {
            for (const auto& p : left) {
              // The item itself, or the folder of the job it was in when
              // that could not even be opened.
              bool named = false;
              for (fs::path q = p; !named && q != t && q.has_relative_path(); q = q.parent_path())
                named = contains(text, q.string());
              EXPECT_TRUE(named) << "the log does not name " << p << "\n" << text;
            }
            if (!left.empty()) {
              EXPECT_TRUE(contains(text, reason)) << text;
            }
            // A folder that is there is never logged as one that cannot be
            // found: the reason given is the one the system gave.
            for (const auto& p : left) {
              if (fs::is_directory(p)) {
                EXPECT_FALSE(contains(text, silent_text("ERASE_CANNOTOPENFOLDER"))) << p << " is there\n" << text;
              }
            }
            // A failed write of a pass names the pass and the offset, as
            // shred does.
            if (call == "pwrite" && contains(struck_at, t.string())) ++pass_writes_failed;
            if (!left.empty() && call == "pwrite" && contains(struck_at, t.string())) {
              EXPECT_TRUE(contains(text, wipe_text("WIPE_WRITEERRORAT") + " ") &&
                          contains(text, wipe_text("WIPE_PASS") + " 1/1 ("))
                  << text;
            }
          }
        }
        if (kind.registry) {
          const bool value_gone = !registry_->key_exists(RegRoot::current_user, "Software\\Walk") ||
                                  [&] {
                                    RegKey k;
                                    return registry_->open_key("HKEY_CURRENT_USER\\Software\\Walk", k) ==
                                               RegStatus::ok &&
                                           !k.value_exists("Last");
                                  }();
          const bool key_gone = !registry_->key_exists(RegRoot::current_user, "Software\\Walk\\Gone");
          if (!value_gone || !key_gone) {
            EXPECT_NE(code, exit_code::ok) << text;
          }
          RegKey k;
          if (registry_->open_key("HKEY_CURRENT_USER\\Software\\Walk", k) == RegStatus::ok) {
            EXPECT_TRUE(k.value_exists("Keep")) << "a value beside the target went";
          }
        }
        // A code that says that the log is missing while it is there
        // whole is as wrong as the other way round; only the data counts
        // here: nothing but the items, the job, the log and the store.
        if (once) {
          std::vector<std::string> strays;
          std::error_code ec;
          for (auto it = fs::recursive_directory_iterator(root_, ec); it != fs::recursive_directory_iterator();
               it.increment(ec)) {
            const fs::path p = it->path();
            if (p == root_ / "keep" || p.parent_path() == root_ / "keep" || p == root_ / "registry" ||
                p.parent_path() == root_ / "registry" || p == j || p == root_ / "erase.log" || p == t ||
                p == tmpfs_ || p == t / "placeholder" || contains(p.string(), (root_ / "keep").string()))
              continue;
            if (before.count(p) != 0) continue;
            bool holds_item = false;
            for (const auto& [item, content] : before) holds_item = holds_item || contains(item.string(), p.string() + "/");
            if (holds_item) continue;
            // An item that was emptied and renamed but could not be removed
            // stays under its new name, which the log gives.
            if (it->is_regular_file() && fs::file_size(p) == 0 && contains(text, p.string())) continue;
            if (it->is_directory() && fs::is_empty(p) && contains(text, p.string())) continue;
            std::string inside;
            if (it->is_directory())
              for (auto& e : fs::directory_iterator(p, ec))
                inside += " " + e.path().filename().string() +
                          (e.is_regular_file() ? "=" + std::to_string(fs::file_size(e.path())) + "B" : "");
            strays.push_back(p.string() + (it->is_directory() ? " (folder:" + inside + ")"
                                                              : " (file: " + read_file(p).substr(0, 80) + ")"));
          }
          std::string err_lines;
          for (const auto& l : stderr_lines_) err_lines += l + "\n";
          EXPECT_TRUE(strays.empty()) << "left behind: " << (strays.empty() ? "" : strays[0]) << "\n"
                                      << text << "standard error:\n" << err_lines;
        }
        EXPECT_EQ(integrity_of(root_ / "registry" / "hkcu.db"), "ok");
        const Snapshot now = take_snapshot(root_ / "keep");
        EXPECT_EQ(now.files, outside.files) << "something beside the targets changed";
        if (HasFailure() && !failed_before) break;  // one report per kind and mode is enough to go on
      }
      EXPECT_LT(row.steps, kWalkLimit) << "the walk did not end";
      // The passes themselves are walked: their writes meet the fault too,
      // so the pass-and-offset check above has had something to check.
      if (once && (only == "file" || only == "folder")) {
        EXPECT_TRUE(row.calls.count("pwrite")) << "no write of a pass met the fault";
        EXPECT_GT(pass_writes_failed, 0u) << "no write of a pass met the fault";
      }
      rows.push_back(row);
    }
  }
  print_rows(rows);
}

TEST_F(FaultWalk, File) { walk("file"); }
TEST_F(FaultWalk, Folder) { walk("folder"); }
TEST_F(FaultWalk, Registry) { walk("registry"); }
TEST_F(FaultWalk, Slack) { walk("slack"); }
TEST_F(FaultWalk, FreeSpace) { walk("free space"); }
TEST_F(FaultWalk, RecycleBin) { walk("recycle bin"); }

}  // namespace
}  // namespace vp::test

namespace vp::test {
namespace {

// Small files replaced as a whole: at every failed call the file holds the
// old text or the new one, and no temporary file is left beside it.
TEST_F(RunSandbox, ReplacedSmallFilesAreOldOrNewAtEveryFailedCall) {
  const std::string old_text = "OLD CONTENT\n" + std::string(3000, 'o');
  const std::string new_text = "NEW CONTENT\n" + std::string(5000, 'n');
  struct Writer {
    const char* name;
    std::function<void(const fs::path&)> write;
    std::string expect_new;
  } writers[] = {
      {"durable writer", [&](const fs::path& p) { replace_file_durably(p.string(), new_text); }, new_text},
      {"silent.ini",
       [&](const fs::path& p) { load_silent_ini(p.parent_path().string()); },
       with_silent_ini_flag(with_silent_ini_flag(old_text, silent_ini_key, false), silent_ini_fill_reserve_key, false)},
  };
  for (const Writer& w : writers) {
    const fs::path folder = root_ / "small";
    const fs::path target = folder / (std::string(w.name) == "silent.ini" ? "silent.ini" : "job.wjb");
    uint64_t n = 1;
    for (; n < 200; ++n) {
      SCOPED_TRACE(std::string(w.name) + " N=" + std::to_string(n));
      fs::remove_all(folder);
      write_file(target, old_text);
      sys::fail_call(n, EIO, sys::FaultMode::kOnce);
      w.write(target);
      const bool struck = sys::fault_struck();
      sys::clear_fault();
      const std::string now = read_file(target);
      EXPECT_TRUE(now == old_text || now == w.expect_new) << now.substr(0, 40);
      size_t files = 0;
      for (auto& e : fs::directory_iterator(folder)) files += e.path() != target;
      EXPECT_EQ(files, 0u) << "a temporary file is left";
      if (!struck) {
        EXPECT_EQ(now, w.expect_new);
        break;
      }
    }
    EXPECT_GT(n, 3u) << "the walk met no call";
  }
}

}  // namespace
}  // namespace vp::test
