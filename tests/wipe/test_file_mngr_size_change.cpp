// SPDX-License-Identifier: GPL-3.0-or-later
// A file that grows or shrinks while its passes are written has data the
// passes do not reach (what was appended) or blocks it no longer owns (what
// was cut off): it must be reported with "Cannot write to file", kept, and
// counted as not erased, whichever pass it happens in.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "test_expand_util.h"
#include "wipe/erase_file.h"
#include "wipe/file_mngr.h"

namespace vp {
namespace {

using namespace testing_support;

enum class Change { kGrow, kShrink };

// Changes the file from outside at the n-th progress report.
class ChangingSink : public ScriptedSink {
 public:
  std::string path;
  Change change = Change::kGrow;
  int at = 1;
  bool done = false;
  void ReportProgress() override {
    ScriptedSink::ReportProgress();
    if (done || progress_calls < at) return;
    done = true;
    if (change == Change::kGrow) {
      int fd = ::open(path.c_str(), O_WRONLY | O_APPEND);
      ASSERT_GE(fd, 0);
      const std::string more(100000, 'N');
      ASSERT_EQ(::write(fd, more.data(), more.size()), static_cast<ssize_t>(more.size()));
      ::close(fd);
    } else {
      ASSERT_EQ(::truncate(path.c_str(), 4096), 0);
    }
  }
};

struct SizeCase {
  const char* name;
  Change change;
  const char* method_text;
  int at;  // progress report after which the file changes
};

class FileSizeChange : public ::testing::TestWithParam<SizeCase> {};

TEST_P(FileSizeChange, IsReportedAndKept) {
  const SizeCase c = GetParam();
  ScratchDir dir;
  ChangingSink sink;
  MemoryLog log;
  EraseRun run;
  run.sink = &sink;
  run.log = &log;
  fs::Fd folder;
  ASSERT_EQ(fs::open_folder(dir.path(), folder), 0);
  sink.path = dir / "moving";
  sink.change = c.change;
  sink.at = c.at;
  write_file(dir / "moving", std::string(12 << 20, 'M'));
  method m = parse_method(c.method_text);
  EXPECT_EQ(erase_one_file(run, folder.get(), "moving", dir / "moving", m, false, fs::FsKind::kOther),
            FileOutcome::kNotErased);
  EXPECT_TRUE(sink.done);
  EXPECT_TRUE(sink.has_kind(7)) << "the change was not reported as a write failure";
  EXPECT_TRUE(exists_nofollow(dir / "moving"));
  EXPECT_EQ(run.erased_files, 0u);
  EXPECT_TRUE(log.contains("Erase not completed"));
}

INSTANTIATE_TEST_SUITE_P(Cases, FileSizeChange,
                         ::testing::Values(SizeCase{"grows_in_first_pass", Change::kGrow, "HEXA=$00\n", 1},
                                           SizeCase{"shrinks_in_first_pass", Change::kShrink, "RAND=$00$FF\n", 1},
                                           SizeCase{"grows_in_last_pass", Change::kGrow, "HEXA=$00\nRAND=$00$FF\n", 4},
                                           SizeCase{"shrinks_at_the_end", Change::kShrink, "HEXA=$55\n", 3}),
                         [](const ::testing::TestParamInfo<SizeCase>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace vp
